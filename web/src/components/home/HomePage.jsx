// Home: a capture box for the Inbox and a grid of cards, one per list, project, area or
// context put there; an edit mode adds, removes and drags cards, each arrangement one undoable
// change of the synced card list.
import { useRef, useState } from 'preact/hooks';
import {
  add_label,
  card_candidates,
  item_card_colors,
  make_home_card,
  parse_home_cards,
  remove_label,
  same_cards,
  standard_home_cards,
  standard_label,
  with_card,
  without_card,
} from '../../lib/home_cards.js';
import { ItemIcon, ListGlyph, PencilIcon } from '../icons.jsx';
import { use_card_drag } from './card_drag.js';
import { PhoneHome } from './PhoneHome.jsx';
import { use_box_draft } from '../box_draft.js';

function CardIcon({ card }) {
  if (card.glyph) {
    return (
      <span class="home-ico">
        <ListGlyph kind={card.kind} colored={false} />
      </span>
    );
  }
  return (
    <span class={`home-ico${card.own ? ' own' : ''}`}>
      <ItemIcon kind={card.kind} name={card.label} id={card.id} />
    </span>
  );
}

function HomeCard({ card, color, editing, dragging, go, onRemove, onPress }) {
  const open = () => {
    if (!editing) go(card.dest);
  };
  const classes = ['home-card'];
  if (card.key === 'today') classes.push('hero');
  if (dragging) classes.push('dragging');
  return (
    <div
      class={classes.join(' ')}
      role="button"
      tabindex={0}
      data-key={card.key}
      style={{ '--c': color }}
      title={editing ? 'Drag to move' : undefined}
      onClick={open}
      onKeyDown={(event) => {
        if (event.key === 'Enter') open();
      }}
      onPointerDown={(event) => onPress(event, card.key)}
    >
      <CardIcon card={card} />
      {card.count !== undefined && <span class={`home-count${card.alert ? ' alert' : ''}`}>{card.count}</span>}
      <span class="home-label">
        {card.label}
        {card.sub && (
          <>
            {' · '}
            <span class="home-sub">{card.sub}</span>
          </>
        )}
      </span>
      {editing && (
        <button
          class="home-x"
          title="Remove from Home"
          aria-label={`Remove ${card.label} from Home`}
          onClick={(event) => {
            event.stopPropagation();
            onRemove(card);
          }}
        >
          ×
        </button>
      )}
    </div>
  );
}

function AddPanel({ stored, side, onArrange }) {
  const candidates = card_candidates(stored, side).map((key) => make_home_card(key, side));
  return (
    <div class="home-more">
      <div class="home-more-head">
        <span>Add to Home</span>
        {!same_cards(stored, standard_home_cards) && (
          <button class="link" onClick={() => onArrange([...standard_home_cards], standard_label)}>
            Standard cards
          </button>
        )}
      </div>
      {candidates.length === 0 ? (
        <p class="muted">Everything is on Home.</p>
      ) : (
        <div class="home-more-list">
          {candidates.map((card) => (
            <button
              key={card.key}
              class="chip"
              onClick={() => onArrange(with_card(stored, card.key), add_label(card.label))}
            >
              {card.glyph ? (
                <ListGlyph kind={card.kind} />
              ) : (
                <ItemIcon kind={card.kind} name={card.label} id={card.id} />
              )}{' '}
              {card.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// Its text is kept while it is typed (box_draft.js), and once sent until it is stored
// (lib/sent_captures.js).
function HomeCapture({ onAdd, inputRef }) {
  const draft = use_box_draft('home', inputRef);
  const submit = (event) => {
    event.preventDefault();
    const text = inputRef.current.value.trim();
    if (text) {
      onAdd(text);
      draft.sent();
    }
  };
  return (
    <form class="capture" onSubmit={submit}>
      <span class="plus">+</span>
      <input
        ref={inputRef}
        type="text"
        aria-label="Capture"
        placeholder="Capture anything... (it goes to the Inbox)"
        onInput={draft.typed}
        onFocus={draft.focused}
        onBlur={draft.left}
      />
    </form>
  );
}

function EditButton({ editing, onToggle }) {
  return (
    <button
      class={`home-edit${editing ? ' on' : ' icon'}`}
      title={editing ? 'Done arranging' : 'Edit Home: add, remove or move the cards'}
      aria-label={editing ? 'Done' : 'Edit Home'}
      onClick={onToggle}
    >
      {editing ? 'Done' : <PencilIcon />}
    </button>
  );
}

// `phone` switches to the phone's Home (brand bar, search, the sidebar's `groups`, an add
// button); the desktop shows its title with the `toolbar` and a capture box.
export function HomePage(props) {
  const { side, onArrange, toolbar, go, onAdd, captureRef, phone } = props;
  const [editing, set_editing] = useState(false);
  const grid = useRef(null);
  const own_capture = useRef(null);
  const stored = parse_home_cards(side);
  const drag = use_card_drag({ grid, stored, editing, onArrange });
  const shown = drag.preview || stored;
  const colors = item_card_colors(stored);
  // No cards until the sidebar's first read has answered: their counts and names come with it.
  const cards = side ? shown.map((key) => make_home_card(key, side)).filter(Boolean) : [];
  const edit = <EditButton editing={editing} onToggle={() => set_editing(!editing)} />;

  const body = (
    <>
      <div class="home-grid" ref={grid}>
        {cards.map((card) => (
          <HomeCard
            key={card.key}
            card={card}
            color={card.glyph ? card.color : colors.get(card.key)}
            editing={editing}
            dragging={drag.dragged === card.key}
            go={go}
            onPress={drag.press}
            onRemove={(c) => onArrange(without_card(stored, c.key), remove_label(c.label))}
          />
        ))}
      </div>
      {editing && side && <AddPanel stored={stored} side={side} onArrange={onArrange} />}
    </>
  );

  if (phone) return <PhoneHome {...props} editing={editing} edit={edit} body={body} />;
  return (
    <div class={`home desk${editing ? ' editing' : ''}`}>
      <div class="home-top">
        <h1>Home</h1>
        <div class="home-top-right">
          {edit}
          {toolbar}
        </div>
      </div>
      <HomeCapture onAdd={onAdd} inputRef={captureRef || own_capture} />
      {body}
    </div>
  );
}
