#include "desktop/input_line.h"

#include <algorithm>
#include <utility>

namespace brindo {

LineActions InputLine::typed(Input key) {
  LineActions out;
  if (holding_key()) {
    hold(std::move(key), out);
  } else {
    give_keys({std::move(key)}, out);
  }
  return out;
}

LineActions InputLine::pointer(Input event, bool on_view, bool& pass) {
  LineActions out;
  pass = false;
  // A press in the window of a page that is down: the person turned to it.
  if (event.kind == InputKind::kClickEdge && state_ == PageState::kDown) start_load(out);
  // With nothing held, a pointer event goes straight to a loaded page; one made while the page
  // is not there waits for the page that comes, as keys do.
  if (!on_view || (!holding_pointer() && page_loaded())) {
    pass = true;
    if (on_view && event.kind == InputKind::kClickEdge) wait_for_pointer(std::move(event), out);
    return out;
  }
  hold(std::move(event), out);
  return out;
}

LineActions InputLine::load_asked() {
  LineActions out;
  if (state_ == PageState::kNotLoaded || state_ == PageState::kDown) start_load(out);
  return out;
}

LineActions InputLine::load_started() {
  if (page_loaded()) state_ = PageState::kLoading;
  return {};
}

LineActions InputLine::loaded() {
  LineActions out;
  if (state_ != PageState::kLoading) return out;
  pointers_ = 0;
  keys_given_ = 0;
  ask_for_keys(out);
  pump(out);  // the pointer events held before the first key
  return out;
}

LineActions InputLine::ended() {
  LineActions out;
  state_ = PageState::kDown;
  disarm(Timer::kClaim, out);
  // The key events the page had and had not kept, those on their way, and the clicks it has
  // not said it had go back at the head of the line, in order, the keys with their numbers: the
  // next page is given the clicks and the keys its kept text lacks.
  std::vector<Input> back(std::make_move_iterator(unkept_.begin()),
                          std::make_move_iterator(unkept_.end()));
  back.insert(back.end(), std::make_move_iterator(on_way_.begin()),
              std::make_move_iterator(on_way_.end()));
  back.insert(back.end(), std::make_move_iterator(unseen_.begin()),
              std::make_move_iterator(unseen_.end()));
  held_.insert(held_.begin(), std::make_move_iterator(back.begin()),
               std::make_move_iterator(back.end()));
  ++flight_;  // an answer still on its way counts no more
  taken_for_ = 0;
  on_way_.clear();
  unkept_.clear();
  unseen_.clear();
  stop_pointing(out);
  return out;
}

LineActions InputLine::answered(Question question, unsigned serial, Reply reply) {
  LineActions out;
  switch (question) {
    case Question::kReady:
      if (serial != asked_ || state_ != PageState::kSettling) break;
      // Only an answer says the page can take keys; a question WebKit fails is none (the bound
      // decides), one its collector dropped is asked again.
      if (reply.how == Reply::How::kDropped) {
        ask_for_keys(out);
      } else if (reply.how == Reply::How::kAnswered) {
        hand_over(reply.value > 0 ? std::uint64_t(reply.value) : 0, out);
      }
      break;
    case Question::kPressesKept:
      if (serial != asked_ || state_ != PageState::kSettling) break;
      hand_over(
          reply.how == Reply::How::kAnswered && reply.value > 0 ? std::uint64_t(reply.value) : 0,
          out);
      break;
    case Question::kTaken:
      if (serial != flight_ || taken_for_ == 0) break;
      if (reply.how == Reply::How::kDropped) {
        taken_for_ = 0;
        ask_taken(out);
      } else {
        taken(reply, out);
      }
      break;
    case Question::kSeen:
      if (serial != pointer_asked_) break;
      if (reply.how == Reply::How::kDropped) {
        out.push_back(line::Ask{Question::kSeen, ++pointer_asked_, pointers_});
      } else if (reply.how == Reply::How::kLost) {
        seen_lost(out);
      } else {
        pointer_had(out);
      }
      break;
    case Question::kKept:
      if (reply.how != Reply::How::kAnswered || reply.value <= 0) break;
      while (!unkept_.empty() && unkept_.front().press <= std::uint64_t(reply.value)) {
        unkept_.pop_front();
      }
      break;
  }
  return out;
}

LineActions InputLine::bound(Timer timer) {
  LineActions out;
  if (!std::exchange(armed(timer), false)) return out;
  switch (timer) {
    case Timer::kClaim:
      // The keys go to a page that has not claimed them, once it has said up to which press its
      // kept text holds; its answer to the readiness question, should it come, counts no more.
      out.push_back(line::Ask{Question::kPressesKept, ++asked_});
      break;
    case Timer::kPointer:
      pointer_had(out);
      break;
    case Timer::kHide:
      if (std::exchange(hide_waiting_, false)) out.push_back(line::Hide{keys_after_hide_});
      break;
    case Timer::kGiven:
      if (std::exchange(given_waiting_, false)) out.push_back(line::InputGiven{});
      break;
  }
  return out;
}

LineActions InputLine::shown() {
  LineActions out;
  hide_waiting_ = false;
  disarm(Timer::kHide, out);
  if (page_loaded()) ask_for_keys(out);
  return out;
}

LineActions InputLine::hide_asked() {
  LineActions out;
  if (idle()) {
    hide_waiting_ = false;
    disarm(Timer::kHide, out);
    out.push_back(line::Hide{false});
    return out;
  }
  hide_waiting_ = true;
  keys_after_hide_ = false;
  arm(Timer::kHide, kHideBound, out);
  return out;
}

LineActions InputLine::wait_given(std::chrono::milliseconds bound) {
  LineActions out;
  if (idle()) {
    out.push_back(line::InputGiven{});
    return out;
  }
  given_waiting_ = true;
  if (!armed(Timer::kGiven)) arm(Timer::kGiven, bound, out);
  return out;
}

// Queues the input behind the rest; a page that is not there is loaded at once for a key or a
// click. Of a run of pointer moves only the latest is held (the next event carries its own
// place). A key or a click that finds the hold full takes the place of the oldest move in it:
// pointer moves never crowd out the keys and clicks made after them. (Not a scroll's: a click
// given after a scroll dropped would land on what the person never saw there.)
void InputLine::hold(Input input, LineActions& out) {
  const bool moving = input.kind == InputKind::kMotion;
  const bool turning = input.is_key() || input.kind == InputKind::kClickEdge;
  const auto is_move = [](const Input& held) { return held.kind == InputKind::kMotion; };
  if (turning && held_.size() >= kMostHeldInput) {
    if (auto oldest = std::ranges::find_if(held_, is_move); oldest != held_.end()) {
      held_.erase(oldest);
    }
  }
  if (moving && !held_.empty() && held_.back().kind == InputKind::kMotion) {
    held_.back() = std::move(input);
  } else if (held_.size() < kMostHeldInput) {
    held_.push_back(std::move(input));
  } else if (turning && !focus_refused_) {
    focus_refused_ = true;
    out.push_back(line::AcceptFocus{false});
  }
  if (turning && (state_ == PageState::kNotLoaded || state_ == PageState::kDown)) start_load(out);
  bound_claim(out);
}

void InputLine::start_load(LineActions& out) {
  state_ = PageState::kLoading;
  out.push_back(line::Load{});
}

// Key events go in one call, in order, each press with its number (a press given before keeps
// its own), straight behind those still on their way, and stay on their way until the page has
// had them: keys lost with the page's process are given again to its next load.
void InputLine::give_keys(std::vector<Input> keys, LineActions& out) {
  for (Input& key : keys) {
    if (key.kind == InputKind::kKeyPress) {
      if (hide_waiting_) keys_after_hide_ = true;
      if (key.press == 0) key.press = next_press_();
      last_press_ = std::max(last_press_, key.press);
    } else if (key.press == 0) {
      key.press = last_press_;
    }
  }
  keys_given_ += unsigned(keys.size());
  out.push_back(line::Give{keys});
  on_way_.insert(on_way_.end(), std::make_move_iterator(keys.begin()),
                 std::make_move_iterator(keys.end()));
  ask_taken(out);
}

// One question at a time whether the page has had the keys, for all those given so far: the keys
// given while it is out are asked after once it is answered.
void InputLine::ask_taken(LineActions& out) {
  if (taken_for_ != 0 || on_way_.empty()) return;
  taken_for_ = keys_given_;
  out.push_back(line::Ask{Question::kTaken, ++flight_, taken_for_});
}

// Gives the held input, in order, while the page can take it (it is loaded and says it can): a
// pointer event alone, once the page has had the keys before it (a press or release makes the
// keys after it wait until the page has had it), the keys that follow one another in one go.
void InputLine::pump(LineActions& out) {
  while (!held_.empty() && page_loaded() && state_ != PageState::kSettling) {
    if (held_.front().is_key() ? !unseen_.empty() : !on_way_.empty()) break;
    if (!held_.front().is_key()) {
      Input next = std::move(held_.front());
      held_.pop_front();
      const bool click = next.kind == InputKind::kClickEdge;
      out.push_back(line::Give{{next}});
      if (click) wait_for_pointer(std::move(next), out);
      continue;
    }
    std::vector<Input> keys;
    while (!held_.empty() && held_.front().is_key()) {
      keys.push_back(std::move(held_.front()));
      held_.pop_front();
    }
    give_keys(std::move(keys), out);
  }
  if (idle()) delivered(out);
}

// Everything held has reached the page.
void InputLine::delivered(LineActions& out) {
  if (std::exchange(focus_refused_, false)) out.push_back(line::AcceptFocus{true});
  if (std::exchange(given_waiting_, false)) out.push_back(line::InputGiven{});
  disarm(Timer::kGiven, out);
  if (hide_waiting_) {
    hide_waiting_ = false;
    disarm(Timer::kHide, out);
    out.push_back(line::Hide{keys_after_hide_});
  }
}

// The keys wait until the page says it can take them: a key that reaches a page before its
// field has the focus is dropped, and the focus reaches the page's process a while after the
// view takes it.
void InputLine::ask_for_keys(LineActions& out) {
  state_ = PageState::kSettling;
  bound_claim(out);
  out.push_back(line::Ask{Question::kReady, ++asked_});
}

// Input held for a loaded page goes to it as it is after the claim bound, claimed or not:
// counted from the load, or from the first event held after it.
void InputLine::bound_claim(LineActions& out) {
  if (armed(Timer::kClaim) || held_.empty() || state_ != PageState::kSettling) return;
  arm(Timer::kClaim, kKeyClaimBound, out);
}

// The page can take keys (or has not claimed them in time): the held ones go to it, but for
// those given before to a page that ended and whose work its kept text already holds.
void InputLine::hand_over(std::uint64_t kept, LineActions& out) {
  state_ = PageState::kOpen;
  disarm(Timer::kClaim, out);
  if (kept > 0) {
    std::erase_if(held_, [&](const Input& i) { return i.press != 0 && i.press <= kept; });
  }
  pump(out);
}

// A pointer press or release went to the view: the keys made from now on wait until the page
// has had it, and it is kept till then, for the next page should this one's process end first.
void InputLine::wait_for_pointer(Input click, LineActions& out) {
  if (!page_loaded()) return;
  unseen_.push_back(std::move(click));
  arm(Timer::kPointer, kPointerBound, out);
  out.push_back(line::Ask{Question::kSeen, ++pointer_asked_, ++pointers_});
}

void InputLine::stop_pointing(LineActions& out) {
  disarm(Timer::kPointer, out);
  ++pointer_asked_;  // an answer still on its way counts no more
  unseen_.clear();
}

void InputLine::pointer_had(LineActions& out) {
  if (unseen_.empty()) return;
  stop_pointing(out);
  pump(out);
}

// The question whether the page had the clicks failed: the page is gone, though the view may not
// know it yet. The clicks go back at the head of the line, for the page that comes next.
void InputLine::seen_lost(LineActions& out) {
  std::vector<Input> back = std::move(unseen_);
  stop_pointing(out);
  held_.insert(held_.begin(), std::make_move_iterator(back.begin()),
               std::make_move_iterator(back.end()));
  if (page_loaded()) ask_for_keys(out);
}

// The page has had the key events asked after; or its process ended, and all those on their way
// go back at the head of the line for the page's next load.
void InputLine::taken(Reply reply, LineActions& out) {
  const unsigned asked = std::exchange(taken_for_, 0);
  if (reply.how == Reply::How::kLost || !page_loaded()) {
    ++flight_;
    held_.insert(held_.begin(), std::make_move_iterator(on_way_.begin()),
                 std::make_move_iterator(on_way_.end()));
    on_way_.clear();
    // Until the page (or the next one, once the view learns of the end) can take keys.
    if (page_loaded()) ask_for_keys(out);
    return;
  }
  // Kept until the page says its kept text holds what the press did: a process that ends
  // before its storage has had the text takes it along, and the press is given again.
  const auto way = std::int64_t(on_way_.size());
  const std::int64_t had =
      std::clamp(std::int64_t(asked) - (keys_given_ - way), std::int64_t(0), way);
  std::uint64_t last = 0;
  for (std::int64_t i = 0; i < had; ++i) {
    Input& input = on_way_.front();
    if (input.kind == InputKind::kKeyPress) last = input.press;
    unkept_.push_back(std::move(input));
    on_way_.pop_front();
  }
  while (unkept_.size() > kMostUnkept) unkept_.pop_front();
  if (last != 0) out.push_back(line::Ask{Question::kKept, 0, last});
  ask_taken(out);
  pump(out);
}

void InputLine::arm(Timer timer, std::chrono::milliseconds after, LineActions& out) {
  armed(timer) = true;
  out.push_back(line::Arm{timer, after});
}

void InputLine::disarm(Timer timer, LineActions& out) {
  if (!std::exchange(armed(timer), false)) return;
  out.push_back(line::Disarm{timer});
}

}  // namespace brindo
