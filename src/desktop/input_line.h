#pragma once
// The line that carries a window's input to its page, without the window: events in (a key
// typed, a pointer event, the page loaded or ended, the page's answers, a bound reached), actions
// out (give input to the view, ask the page, hide the window, load the page, arm a timer). The
// GTK side (page_reload.cpp) turns window events and WebKit answers into these events and carries
// out the actions in the order given; the line itself holds no display and runs in unit tests.
//
// What it holds to: input reaches the page in the order it was made. Keys typed, and pointer
// events made on the view, while the page cannot take them (not loaded, loading, its process
// gone; keys also while it is loaded and not yet ready) are held until it says it is ready, or
// until the claim bound. A key event goes straight behind those still on their way (WebKit hands
// them to the page in order); a pointer event waits until the page has had the keys before it;
// a pointer press or release goes before the keys made after it, which wait until the page has
// had it; one the
// page never said it had (its process ended first) goes again to the page that comes next. Key
// presses carry numbers that only rise; the page says up to which number its kept text holds what
// the presses did, and presses it had and has not said so of are given again to the page that comes
// after a death, but for those the new page's kept text already holds.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace brindo {

// Input events held for a page at most (keys, presses, releases, moves): far more than is typed
// into a window while its page loads. A window whose hold is full takes the focus no more until
// its page takes them, so that what is typed after goes where the person sees it, not nowhere.
inline constexpr std::size_t kMostHeldInput = 4096;
// Keys held for a loaded page that has not said it can take them within this time go to it as
// they are (once it has drawn what they land on): a page that cannot take them then (its window
// never got the focus, as without a window manager) drops them, rather than have them typed in
// minutes later.
inline constexpr std::chrono::milliseconds kKeyClaimBound{5000};
// Key events given to a page and not yet known kept by it, at most: a page that never says so
// (its process hung) does not grow the list for good.
inline constexpr std::size_t kMostUnkept = 512;
// A page that does not say it had a pointer press within this time (its process hung) has the
// keys after it anyway. Long: on a busy machine a press waits in WebKit behind a pointer move
// until the page has drawn its next frame, which has taken 9 s on two busy cores.
inline constexpr std::chrono::milliseconds kPointerBound{12000};
// A hide waiting for keys that the page does not take (its process hung) waits no longer.
inline constexpr std::chrono::milliseconds kHideBound{5000};

enum class InputKind {
  kKeyPress,
  kKeyRelease,
  kClickEdge,  // a pointer press or release (the page counts them)
  kMotion,
  kScroll,
};

// One input event. `event` is the window's own copy, let go with the line's last copy of it.
struct Input {
  InputKind kind = InputKind::kKeyPress;
  std::shared_ptr<void> event;
  // A key press's number once given (0: never given); a key release carries its press's.
  std::uint64_t press = 0;

  bool is_key() const { return kind == InputKind::kKeyPress || kind == InputKind::kKeyRelease; }
};

// Where the page stands.
enum class PageState {
  kNotLoaded,  // never asked for
  kLoading,
  kSettling,  // loaded; held keys wait until the page says it can take them
  kOpen,      // loaded and taking keys
  kDown,      // its process ended; loaded again at once or after a pause
};

// The questions put to the page. Each is asked with a serial; an answer to an older one of the
// same line (ready and kept-at-start share theirs) counts no more.
enum class Question {
  kReady,        // resolves once it can take keys; answers the highest press its kept text holds
  kPressesKept,  // that number at once, ready or not (asked at the claim bound)
  kTaken,        // answers once the page has had the key events given before it was asked
                 // (`number`: their count since it loaded; one such question at a time)
  kSeen,         // answers once the page has had `number` pointer presses since it loaded
  kKept,         // answers `number` once the page's storage holds what that press did
};

enum class Timer { kClaim, kPointer, kHide, kGiven };

// How the page answered a question.
struct Reply {
  enum class How {
    kAnswered,
    kLost,     // the call failed: the page or its process is gone
    kDropped,  // WebKit's collector took the call's pending answer: the page never answered
  } how = How::kAnswered;
  double value = 0;  // a number answered (0 where the answer was none)
};

namespace line {
struct Give {  // give these events to the view, in order, as if made now
  std::vector<Input> inputs;
};
struct Ask {
  Question question;
  unsigned serial;
  std::uint64_t number = 0;
};
struct Hide {                 // carry out the hide asked for
  bool only_if_left = false;  // ...only when the window no longer has the focus
};
struct Load {};  // load the page now (a pause still waiting is dropped)
struct Arm {     // (re)start the timer; its end comes back as `bound`
  Timer timer;
  std::chrono::milliseconds after;
};
struct Disarm {
  Timer timer;
};
struct AcceptFocus {  // the window takes the focus (or, false, no longer: its hold is full)
  bool accept;
};
struct InputGiven {};  // what waited for the input to reach the page runs now
}  // namespace line

using LineAction = std::variant<line::Give, line::Ask, line::Hide, line::Load, line::Arm,
                                line::Disarm, line::AcceptFocus, line::InputGiven>;
using LineActions = std::vector<LineAction>;

class InputLine {
 public:
  // `next_press`: the number of the next key press given (numbers that only rise).
  explicit InputLine(std::function<std::uint64_t()> next_press)
      : next_press_(std::move(next_press)) {}

  // A key typed into the window (not WebKit's copy of one its page left alone).
  LineActions typed(Input key);
  // A pointer event; `on_view`: it reached the view (else the window, the view hidden). Sets
  // `pass` when the event goes on to where it was sent as it is.
  LineActions pointer(Input event, bool on_view, bool& pass);

  LineActions load_asked();    // load now unless loaded or loading
  LineActions load_started();  // the page loads again of its own accord
  LineActions loaded();        // its load finished
  LineActions ended();         // its process ended
  LineActions answered(Question question, unsigned serial, Reply reply);
  LineActions bound(Timer timer);

  // The window is shown: keys typed now wait until the loaded page says it can take them. A
  // hide waiting for keys is dropped.
  LineActions shown();
  // A hide of the window is asked for: at once with nothing held or on its way; else once the
  // input has reached the page, and not at all when keys reach the page after this (unless the
  // window has lost the focus by then).
  LineActions hide_asked();
  // Something waits until the input held or on its way has reached the page: `InputGiven` comes
  // then, or at `bound` at the latest. Answers nothing (no wait) when none is held or on its way.
  LineActions wait_given(std::chrono::milliseconds bound);

  PageState state() const { return state_; }
  bool page_loaded() const { return state_ == PageState::kSettling || state_ == PageState::kOpen; }
  // Nothing held and nothing on its way to the page.
  bool idle() const { return held_.empty() && on_way_.empty(); }
  std::size_t held() const { return held_.size(); }
  std::size_t unkept() const { return unkept_.size(); }
  std::size_t on_way() const { return on_way_.size(); }
  std::uint64_t last_press() const { return last_press_; }

 private:
  bool holding_pointer() const { return !on_way_.empty() || !held_.empty(); }
  // Keys need no wait for those on their way: only for what is held, a click, or the page.
  bool holding_key() const {
    return !held_.empty() || !unseen_.empty() || state_ != PageState::kOpen;
  }

  void hold(Input input, LineActions& out);
  void start_load(LineActions& out);
  void give_keys(std::vector<Input> keys, LineActions& out);
  void pump(LineActions& out);
  void delivered(LineActions& out);
  void ask_for_keys(LineActions& out);
  void bound_claim(LineActions& out);
  void hand_over(std::uint64_t kept, LineActions& out);
  void wait_for_pointer(Input click, LineActions& out);
  void seen_lost(LineActions& out);
  void stop_pointing(LineActions& out);
  void pointer_had(LineActions& out);
  void ask_taken(LineActions& out);
  void taken(Reply reply, LineActions& out);
  void arm(Timer timer, std::chrono::milliseconds after, LineActions& out);
  void disarm(Timer timer, LineActions& out);
  bool& armed(Timer timer) { return armed_[static_cast<std::size_t>(timer)]; }

  PageState state_ = PageState::kNotLoaded;
  std::deque<Input> held_;    // input waiting for the page, in the order made
  std::deque<Input> on_way_;  // key events given to the view, until the page has had them
  unsigned flight_ = 0;       // the latest taken question
  unsigned taken_for_ = 0;    // ...the count of key events it asks after (0: none asked)
  std::deque<Input> unkept_;  // key events the page had, not yet known kept with its text
  std::function<std::uint64_t()> next_press_;
  std::uint64_t last_press_ = 0;  // the highest number given
  unsigned keys_given_ = 0;       // key events given since the page loaded
  unsigned asked_ = 0;            // the latest readiness question
  std::vector<Input> unseen_;     // click edges given, until the page says it had them
  unsigned pointers_ = 0;         // click edges given since the page loaded
  unsigned pointer_asked_ = 0;    // the latest seen question
  bool hide_waiting_ = false;     // a hide asked for while input was on its way
  bool keys_after_hide_ = false;  // a key was given to the page after that hide was asked for
  bool given_waiting_ = false;    // something waits for the input to reach the page
  bool focus_refused_ = false;    // the hold filled up and the window takes no focus
  bool armed_[4] = {};
};

}  // namespace brindo
