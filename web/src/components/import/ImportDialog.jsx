// The import dialog: Microsoft To Do (signed in online by the backend), a Google Takeout file,
// or Apple Reminders on the phone. Every list gets a choice of where it goes; the import is one
// undoable change, whose report goes back to the main window.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { DialogBack } from '../DialogBack.jsx';
import { events } from '../../bridge/events.js';
import { error_text, listen } from '../../bridge/shell.js';
import {
  active_project_names,
  build_rules,
  file_like,
  import_button_text,
  list_description,
  option_key_of_rule,
  rule_options,
  takes_part,
} from '../../lib/import_rules.js';

const TITLES = {
  mstodo: 'Import from Microsoft To Do',
  google: 'Import from Google Tasks',
  apple: 'Import from Apple Reminders',
};

const FIRST_STATUS = {
  mstodo:
    'A Microsoft sign-in page opened in your browser. Sign in there; Brindo only reads your tasks and changes nothing in To Do.',
  apple: 'Reading your reminders. The first time, the iPhone asks whether Brindo may; nothing in Reminders is changed.',
};

const TAKEOUT = 'https://takeout.google.com/';

// The file's bytes as standard Base64: the text after the data URL's first comma.
export function file_to_base64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error?.message ?? 'The file could not be read');
    reader.readAsDataURL(file);
  });
}

function RuleSelect({ list, projects, value, onChange }) {
  const options = rule_options(list.name, list.rule, projects);
  const group = (name) =>
    options
      .filter((o) => o.group === name)
      .map((o) => (
        <option key={o.key} value={o.key}>
          {o.label}
        </option>
      ));
  return (
    <select value={value} onChange={(event) => onChange(event.currentTarget.value)}>
      <optgroup label="Lists">{group('Lists')}</optgroup>
      <optgroup label="Projects">{group('Projects')}</optgroup>
      {group(null)}
    </select>
  );
}

function GoogleSteps({ onFile, onClose }) {
  const input = useRef(null);
  return (
    <>
      <p>Google hands your tasks over as a file:</p>
      <ol class="import-steps">
        <li>
          On{' '}
          <button class="inline-link" onClick={() => api.openLink(TAKEOUT).catch(() => {})}>
            Google Takeout
          </button>
          , click <b>Deselect all</b>, tick <b>Tasks</b>, then <b>Next step</b> and <b>Create export</b>.
        </li>
        <li>Google emails you when it is ready. Download the zip.</li>
        <li>Choose it here. Nothing in Google Tasks changes.</li>
      </ol>
      <input
        ref={input}
        type="file"
        accept=".zip,.json,application/zip,application/json"
        hidden
        onChange={(event) => {
          const file = event.currentTarget.files?.[0];
          if (file) onFile(file);
        }}
      />
      <div class="dialog-buttons">
        <button onClick={onClose}>Cancel</button>
        <button class="primary" onClick={() => input.current?.click()}>
          Choose the zip...
        </button>
      </div>
    </>
  );
}

function LeftOut({ names }) {
  if (names.length === 0) return null;
  if (names.length <= 2) return <p class="import-left muted">Left out, nothing open: {names.join(', ')}</p>;
  return (
    <details class="import-left">
      <summary>Left out: {names.length} lists with nothing open</summary>
      <p class="muted">{names.join(', ')}</p>
    </details>
  );
}

export function ImportDialog({ from = 'mstodo', onClose, onDone }) {
  const [stage, set_stage] = useState(from === 'google' ? 'pick' : 'signin');
  const [status, set_status] = useState(FIRST_STATUS[from] ?? '');
  const [lists, set_lists] = useState([]);
  const [choices, set_choices] = useState({});
  const [done, set_done] = useState(false);
  const [empty, set_empty] = useState(false);
  const [projects, set_projects] = useState([]);
  const [error, set_error] = useState(null);
  const open = useRef(true);

  const arrived = (read) => {
    if (!open.current) return;
    set_lists(read);
    set_choices(Object.fromEntries(read.map((l) => [l.name, option_key_of_rule(l.rule)])));
    set_stage('choose');
  };
  const failed = (e) => open.current && set_error(error_text(e));

  useEffect(() => {
    open.current = true;
    api.sidebar().then(
      (side) => open.current && set_projects(active_project_names(side)),
      () => {},
    );
    let stop = null;
    if (from !== 'google') {
      stop = listen(events.mstodo_progress, ({ payload }) => open.current && set_status(String(payload)));
      const connect = from === 'apple' ? api.appleConnect() : api.mstodoConnect();
      connect.then(arrived, failed);
    }
    return () => {
      open.current = false;
      stop?.then((f) => f());
    };
    // Once per dialog: where it imports from is fixed while it is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  async function read_file(file) {
    set_stage('signin');
    set_status(`Reading ${file.name}...`);
    try {
      arrived(await api.googleRead(await file_to_base64(file)));
    } catch (e) {
      failed(e);
    }
  }

  async function run_import() {
    set_stage('importing');
    const rules = build_rules(lists, choices, { source: from, empty, projects });
    try {
      let report;
      if (from === 'google') report = await api.googleImport(rules, done, empty);
      else if (from === 'apple') report = await api.appleImport(rules, done, empty);
      else report = await api.mstodoImport(rules);
      if (open.current) onDone(report);
    } catch (e) {
      failed(e);
    }
  }

  const importing = stage === 'importing';
  const files = file_like(from);
  const shown = lists.filter((l) => takes_part(l, from, empty));
  const left = lists.filter((l) => !takes_part(l, from, empty)).map((l) => l.name);
  const any_done = lists.some((l) => l.done > 0);
  const nothing_open = lists.filter((l) => l.open === 0).length;

  let body;
  if (error !== null) {
    body = (
      <>
        <p class="error-text">{error}</p>
        <div class="dialog-buttons">
          <button onClick={onClose}>Close</button>
        </div>
      </>
    );
  } else if (stage === 'pick') {
    body = <GoogleSteps onFile={read_file} onClose={onClose} />;
  } else if (stage === 'signin') {
    body = (
      <>
        <p class="import-status">{status}</p>
        <div class="dialog-buttons">
          <button onClick={onClose}>Cancel</button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        <p class="muted">
          {files
            ? 'Pick where each list goes. Undo takes it all back.'
            : 'Where should each list go? You can change anything later, and Undo takes back the whole import.'}
        </p>
        {from === 'apple' && (
          <details class="import-note">
            <summary>What Apple does not share</summary>
            Tags, sections and flags stay in Reminders; subtasks come in as tasks of their own, and high priority
            becomes the star.
          </details>
        )}
        {from === 'google' && (
          <details class="import-note">
            <summary>What Google does not share</summary>
            Google's file has no repeats, times or reminders. Subtasks come in as steps, and links (a Gmail message,
            say) go into the notes.
          </details>
        )}
        {files && (any_done || nothing_open > 0) && (
          <div class="import-boxes">
            {any_done && (
              <label>
                <input type="checkbox" checked={done} onChange={(e) => set_done(e.currentTarget.checked)} /> Import
                completed items <span class="muted">(to the Logbook)</span>
              </label>
            )}
            {nothing_open > 0 && (
              <label>
                <input type="checkbox" checked={empty} onChange={(e) => set_empty(e.currentTarget.checked)} /> Create
                empty lists <span class="muted">({nothing_open} with nothing open)</span>
              </label>
            )}
          </div>
        )}
        <div class="import-lists">
          {shown.map((list) => (
            <div class="import-row" key={list.name}>
              <div class="import-name">
                {list.name}{' '}
                <span class="muted">{list_description(list, choices[list.name], { source: from, done })}</span>
              </div>
              <RuleSelect
                list={list}
                projects={projects}
                value={choices[list.name]}
                onChange={(key) => set_choices({ ...choices, [list.name]: key })}
              />
            </div>
          ))}
        </div>
        <LeftOut names={left} />
        <div class="dialog-buttons">
          <button disabled={importing} onClick={onClose}>
            Cancel
          </button>
          <button class="primary" disabled={importing} onClick={run_import}>
            {import_button_text(lists, choices, { source: from, done, empty, importing })}
          </button>
        </div>
      </>
    );
  }
  return (
    <DialogBack onClose={onClose} busy={importing}>
      <div class="dialog import-todo" role="dialog" aria-label={TITLES[from]}>
        <h2>{TITLES[from]}</h2>
        {body}
      </div>
    </DialogBack>
  );
}
