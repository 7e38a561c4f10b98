// "Add to Home" in the header of a project, area or context: puts its card on Home or takes
// it off, as one undoable change of the synced card list.
import { add_label, parse_home_cards, remove_label, with_card, without_card } from '../../lib/home_cards.js';

export function PinHome({ cardKey, name, side, onArrange }) {
  const stored = parse_home_cards(side);
  const on = stored.includes(cardKey);
  return (
    <button
      class={`pin-home${on ? ' on' : ''}`}
      title={on ? 'On Home: click to take it off' : 'Show it on Home as a card'}
      onClick={() =>
        on
          ? onArrange(without_card(stored, cardKey), remove_label(name))
          : onArrange(with_card(stored, cardKey), add_label(name))
      }
    >
      {'📌 '}
      {on ? 'On Home' : 'Add to Home'}
    </button>
  );
}
