// The Weekly Review: nine steps to tick, with live counts and a way to each list; finishing
// records the time and starts the next review afresh. The progress stays on this device.
import { useState } from 'preact/hooks';
import {
  all_ticked,
  finished_review,
  read_review,
  review_intro,
  review_steps,
  ticked,
  toggle_step,
  write_review,
} from '../../lib/review.js';

export function WeeklyReview({ side, go }) {
  const [state, set_state] = useState(read_review);
  const change = (next) => {
    write_review(next);
    set_state(next);
  };
  const done = ticked(state);
  return (
    <div class="review">
      <p class="muted">{review_intro(state)}</p>
      {review_steps.map((step, n) => {
        const on = done.includes(n);
        return (
          <div key={step.title} class={`review-step${on ? ' done' : ''}`}>
            <button
              class={`check${on ? ' on' : ''}`}
              aria-label={on ? `Untick ${step.title}` : `Tick ${step.title}`}
              onClick={() => change(toggle_step(state, n))}
            >
              {on ? '✓' : ''}
            </button>
            <div class="review-body">
              <div class="task-title">
                {n + 1}. {step.title}
                {step.count && <span class="badge">{step.count(side)}</span>}
              </div>
              <div class="muted">{step.what}</div>
              {step.nav && (
                <button class="link" onClick={() => go(step.nav)}>
                  Open
                </button>
              )}
            </div>
          </div>
        );
      })}
      <button class="primary" disabled={!all_ticked(state)} onClick={() => change(finished_review())}>
        Finish review
      </button>
    </div>
  );
}
