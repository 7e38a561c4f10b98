// What lies above the main window's frame: the toast, the error line, the dialogs, the settings
// menu, the import dialog and the row menu.
import { useMemo } from 'preact/hooks';
import { HowBrindoDialog } from '../HowBrindoDialog.jsx';
import { ImportDialog } from '../import/ImportDialog.jsx';
import { RowMenu } from '../list/RowMenu.jsx';
import { SettingsMenu } from '../settings/SettingsMenu.jsx';
import { SiriDialog } from '../SiriDialog.jsx';
import { ErrorLine, ToastBox } from '../Toasts.jsx';
import { use_store } from '../use_store.js';

const SHOWN = ['toast', 'error', 'how', 'siri', 'settings', 'import_from', 'menu', 'version', 'side'];

export function WindowLayers({ win, textSize }) {
  const s = use_store(win.store, SHOWN);
  const c = win.controller;
  const menu = useMemo(() => s.menu && c.row_menu(s.menu.row), [c, s.menu]);
  // The settings menu closes before any of its actions runs.
  const from_menu = (action) => () => {
    c.set({ settings: false });
    action();
  };
  return (
    <>
      <ToastBox toast={s.toast} onUndo={c.undo_change} onRedo={c.redo_change} onClose={() => c.set({ toast: null })} />
      <ErrorLine error={s.error} onClear={() => c.set({ error: null })} />
      {s.how && <HowBrindoDialog onClose={() => c.set({ how: false })} />}
      {s.siri && <SiriDialog onClose={() => c.set({ siri: false })} />}
      {s.settings && (
        <SettingsMenu
          onClose={() => c.set({ settings: false })}
          status={c.status}
          onChanged={c.refresh_view}
          version={s.version}
          textSize={textSize}
          onImport={from_menu(() => c.set({ import_from: 'mstodo' }))}
          onImportGoogle={from_menu(() => c.set({ import_from: 'google' }))}
          onImportApple={from_menu(() => c.set({ import_from: 'apple' }))}
          onConnectClaude={from_menu(c.connect_assistant)}
          onHowBrindo={from_menu(() => c.set({ how: true }))}
          onHowSiri={from_menu(() => c.set({ siri: true }))}
        />
      )}
      {s.import_from && (
        <ImportDialog
          key={s.import_from}
          from={s.import_from}
          onClose={() => c.set({ import_from: null })}
          onDone={c.import_done}
        />
      )}
      {s.menu && (
        <RowMenu
          key={`${s.menu.row.id}:${s.menu.x}:${s.menu.y}`}
          row={s.menu.row}
          x={s.menu.x}
          y={s.menu.y}
          side={s.side}
          close={c.close_menu}
          move={menu.move}
          into={menu.into}
          other={menu}
        />
      )}
    </>
  );
}
