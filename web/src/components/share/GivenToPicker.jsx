// "Given to": in a shared project, the member a task is given to (its assignee).
import { useEffect, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';

export function GivenToPicker({ projectId, assignee, set }) {
  const [info, set_info] = useState(null);
  useEffect(() => {
    set_info(null);
    if (!projectId) return undefined;
    let current = true;
    api.shareInfo(projectId).then(
      (answer) => current && set_info(answer),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [projectId]);
  if (!info?.space) return null;
  return (
    <label class="given-to" title="Given to someone else, it waits on them in your lists">
      Given to
      <select value={assignee ?? ''} onChange={(event) => set(event.currentTarget.value || null)}>
        <option value="">Anyone</option>
        {(info.members || []).map((m) => (
          <option key={m.person} value={m.person}>
            {m.me ? 'Me' : m.name}
          </option>
        ))}
      </select>
    </label>
  );
}
