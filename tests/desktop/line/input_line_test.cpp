// The input line between a window and its page, without a display: what it holds, for how
// long, and in which order it gives.

#include "desktop/input_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace brindo {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kStart = 100;  // presses go on from here

// An input named by one letter, as the actions show it.
Input input(InputKind kind, char name) { return {kind, std::make_shared<char>(name)}; }
Input key(char name) { return input(InputKind::kKeyPress, name); }
Input up(char name) { return input(InputKind::kKeyRelease, name); }
Input click(char name) { return input(InputKind::kClickEdge, name); }
Input motion(char name) { return input(InputKind::kMotion, name); }
Input scroll(char name) { return input(InputKind::kScroll, name); }

const char* name_of(Question q) {
  switch (q) {
    case Question::kReady:
      return "ready";
    case Question::kPressesKept:
      return "kept-at-start";
    case Question::kTaken:
      return "taken";
    case Question::kSeen:
      return "seen";
    case Question::kKept:
      return "kept";
  }
  return "?";
}

const char* name_of(Timer t) {
  switch (t) {
    case Timer::kClaim:
      return "claim";
    case Timer::kPointer:
      return "pointer";
    case Timer::kHide:
      return "hide";
    case Timer::kGiven:
      return "given";
  }
  return "?";
}

// The actions as one line: "give a#1 a^#1 b#2; ask taken 3; ask kept #2" (presses numbered from
// kStart).
std::string text(const LineActions& actions) {
  std::string out;
  for (const LineAction& action : actions) {
    if (!out.empty()) out += "; ";
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, line::Give>) {
            out += "give";
            for (const Input& i : a.inputs) {
              out += ' ';
              out += *static_cast<const char*>(i.event.get());
              if (i.kind == InputKind::kKeyRelease) out += '^';
              if (i.is_key()) out += '#' + std::to_string(i.press - kStart);
            }
          } else if constexpr (std::is_same_v<A, line::Ask>) {
            out += std::string("ask ") + name_of(a.question);
            if (a.question == Question::kSeen || a.question == Question::kTaken) {
              out += " " + std::to_string(a.number);
            }
            if (a.question == Question::kKept) out += " #" + std::to_string(a.number - kStart);
          } else if constexpr (std::is_same_v<A, line::Hide>) {
            out += a.only_if_left ? "hide if left" : "hide";
          } else if constexpr (std::is_same_v<A, line::Load>) {
            out += "load";
          } else if constexpr (std::is_same_v<A, line::Arm>) {
            out += std::string("arm ") + name_of(a.timer);
          } else if constexpr (std::is_same_v<A, line::Disarm>) {
            out += std::string("disarm ") + name_of(a.timer);
          } else if constexpr (std::is_same_v<A, line::AcceptFocus>) {
            out += a.accept ? "focus on" : "focus off";
          } else if constexpr (std::is_same_v<A, line::InputGiven>) {
            out += "input given";
          }
        },
        action);
  }
  return out;
}

// A line whose page answers as the test says; remembers the serial of each latest question.
class Line {
 public:
  std::string operator()(const LineActions& actions) {
    for (const LineAction& action : actions) {
      if (const auto* a = std::get_if<line::Ask>(&action)) serials_[int(a->question)] = a->serial;
    }
    return text(actions);
  }
  std::string typed(Input i) { return (*this)(line.typed(std::move(i))); }
  std::string pointer(Input i, bool on_view = true) {
    bool pass = false;
    std::string out = (*this)(line.pointer(std::move(i), on_view, pass));
    return (pass ? "pass" + std::string(out.empty() ? "" : "; ") : "") + out;
  }
  std::string answer(Question q, double value = 0, Reply::How how = Reply::How::kAnswered) {
    return (*this)(line.answered(q, serials_[int(q)], {how, value}));
  }
  std::string kept_up_to(std::uint64_t n) { return answer(Question::kKept, double(kStart + n)); }
  std::string ready(std::uint64_t kept = 0) {
    return answer(Question::kReady, kept == 0 ? 0 : double(kStart + kept));
  }
  // The page, loaded and taking keys.
  void open() {
    (*this)(line.load_asked());
    (*this)(line.loaded());
    ready();
  }

  InputLine line{[n = kStart]() mutable { return ++n; }};

 private:
  unsigned serials_[5] = {};
};

TEST(InputLine, KeysTypedBeforeThePageLoadsWaitUntilItIsReadyThenGoInOneCallInOrder) {
  Line l;
  EXPECT_EQ(l.typed(key('a')), "load");
  EXPECT_EQ(l.typed(up('a')), "");
  EXPECT_EQ(l.typed(key('b')), "");
  EXPECT_EQ(l(l.line.loaded()), "arm claim; ask ready");
  EXPECT_EQ(l.ready(), "disarm claim; give a#1 a^#1 b#2; ask taken 3");
  // A question WebKit's collector dropped is asked again; the keys are not given twice. The
  // latest press the page had asks when it is kept.
  EXPECT_EQ(l.answer(Question::kTaken, 0, Reply::How::kDropped), "ask taken 3");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #2");
  EXPECT_TRUE(l.line.idle());
  // With nothing held a key goes straight on.
  EXPECT_EQ(l.typed(key('c')), "give c#3; ask taken 4");
}

TEST(InputLine, KeysTypedWhileOthersAreOnTheirWayGoStraightBehindThemOneQuestionAtATime) {
  Line l;
  l.open();
  EXPECT_EQ(l.typed(key('a')), "give a#1; ask taken 1");
  // No wait for the page's answer: each key follows at once, in order, with its number.
  EXPECT_EQ(l.typed(up('a')), "give a^#1");
  EXPECT_EQ(l.typed(key('b')), "give b#2");
  // The answer covers what was given when it was asked; the rest is asked after anew. A dropped
  // question is asked again, for all the keys given by then.
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #1; ask taken 3");
  EXPECT_EQ(l.typed(up('b')), "give b^#2");
  EXPECT_EQ(l.answer(Question::kTaken, 0, Reply::How::kDropped), "ask taken 4");
  // A click waits until the page has had every key before it; the keys after it wait for it.
  EXPECT_EQ(l.pointer(click('p')), "");
  EXPECT_EQ(l.typed(key('c')), "");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #2; give p; arm pointer; ask seen 1");
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give c#3; ask taken 5");
  EXPECT_EQ(l.typed(key('d')), "give d#4");
  // The page's process ends with c and d on their way: the next page has each press its kept
  // text lacks once, in order, with its own number.
  l(l.line.ended());
  EXPECT_EQ(l.answer(Question::kTaken), "");
  l(l.line.load_asked());
  l(l.line.loaded());
  EXPECT_EQ(l.ready(2), "disarm claim; give c#3 d#4; ask taken 2");
  EXPECT_EQ(l.typed(key('e')), "give e#5");
  // An answer that the page was gone puts every key on its way back, for the page that comes.
  EXPECT_EQ(l.answer(Question::kTaken, 0, Reply::How::kLost), "arm claim; ask ready");
  EXPECT_EQ(l.line.held(), 3u);
}

TEST(InputLine, AfterADeathTheNextPageGetsOnceEachPressItsKeptTextLacks) {
  Line l;
  l.open();
  for (char c : std::string("abcd")) {
    l.typed(key(c));
    l.answer(Question::kTaken);
  }
  l.kept_up_to(2);  // the page's storage holds a and b
  EXPECT_EQ(l.line.unkept(), 2u);
  l.typed(key('e'));  // on its way as the process ends
  l.typed(key('f'));  // held behind it
  EXPECT_EQ(l(l.line.ended()), "");
  EXPECT_EQ(l.line.held(), 4u);  // c, d, e and f, in order
  // The dead page's answer to e counts no more.
  EXPECT_EQ(l.answer(Question::kTaken, 0, Reply::How::kLost), "");
  EXPECT_EQ(l(l.line.load_asked()), "load");
  EXPECT_EQ(l(l.line.loaded()), "arm claim; ask ready");
  // The new page's kept text already holds c: d, e and f go, with their own numbers.
  EXPECT_EQ(l.ready(3), "disarm claim; give d#4 e#5 f#6; ask taken 3");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #6");
  EXPECT_EQ(l.typed(key('g')), "give g#7; ask taken 4");
}

TEST(InputLine, AKeyTheViewLostComesBackAtTheHeadOfTheLineForTheNextLoad) {
  Line l;
  l.open();
  l.typed(key('a'));
  l.typed(key('b'));
  // The page's process is gone before the view knows: the key's answer is lost.
  EXPECT_EQ(l.answer(Question::kTaken, 0, Reply::How::kLost), "arm claim; ask ready");
  EXPECT_EQ(l.line.held(), 2u);
  l(l.line.ended());
  l(l.line.load_asked());
  l(l.line.loaded());
  EXPECT_EQ(l.ready(), "disarm claim; give a#1 b#2; ask taken 2");
}

TEST(InputLine, KeysAPageDoesNotClaimGoAtTheBoundButForThoseItsKeptTextHolds) {
  Line l;
  l.open();
  l.typed(key('a'));
  l.answer(Question::kTaken);
  l.typed(key('b'));
  l.answer(Question::kTaken);
  l(l.line.ended());
  l(l.line.load_asked());
  EXPECT_EQ(l(l.line.loaded()), "arm claim; ask ready");
  // No answer (the window never gets the focus): at the bound the page says what it kept.
  EXPECT_EQ(l(l.line.bound(Timer::kClaim)), "ask kept-at-start");
  EXPECT_EQ(l.answer(Question::kPressesKept, kStart + 1), "give b#2; ask taken 1");
  // The readiness answer coming late counts no more.
  EXPECT_EQ(l.ready(), "");
}

TEST(InputLine, ReadinessQuestionsDroppedByWebKitAreAskedAgainFailedOnesLeaveItToTheBound) {
  Line l;
  l.typed(key('a'));
  l(l.line.loaded());
  EXPECT_EQ(l.answer(Question::kReady, 0, Reply::How::kDropped), "ask ready");
  EXPECT_EQ(l.answer(Question::kReady, 0, Reply::How::kLost), "");
  EXPECT_EQ(l.line.held(), 1u);
  EXPECT_EQ(l(l.line.bound(Timer::kClaim)), "ask kept-at-start");
  EXPECT_EQ(l.answer(Question::kPressesKept, 0, Reply::How::kLost), "give a#1; ask taken 1");
}

TEST(InputLine, KeysTypedAfterAClickWaitUntilThePageHasHadIt) {
  Line l;
  l.open();
  EXPECT_EQ(l.pointer(click('p')), "pass; arm pointer; ask seen 1");
  EXPECT_EQ(l.typed(key('a')), "");
  EXPECT_EQ(l.pointer(click('q')), "");  // behind the key
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give a#1; ask taken 1");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #1; give q; arm pointer; ask seen 2");
  // A page that never says so has the keys at the bound.
  l.typed(key('b'));
  EXPECT_EQ(l(l.line.bound(Timer::kPointer)), "give b#2; ask taken 2");
  // Pointer events made while keys are on their way wait behind them.
  EXPECT_EQ(l.pointer(motion('m')), "");
  EXPECT_EQ(l.pointer(click('s')), "");
  EXPECT_EQ(l.typed(key('c')), "");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #2; give m; give s; arm pointer; ask seen 3");
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give c#3; ask taken 3");
}

TEST(InputLine, AClickOnAPageThatIsDownGoesToTheNextOneOnceItIsReadyBeforeTheKeysAfterIt) {
  Line l;
  l.open();
  l(l.line.ended());
  EXPECT_EQ(l.pointer(click('p')), "load");  // the person turned to the window
  EXPECT_EQ(l.pointer(motion('m')), "");
  EXPECT_EQ(l.pointer(motion('n')), "");  // only the latest of a run of moves
  EXPECT_EQ(l.pointer(click('r')), "");
  EXPECT_EQ(l.typed(key('a')), "");
  EXPECT_EQ(l.line.held(), 4u);
  // Nothing goes before the page says it is ready: its rows may not be drawn yet.
  EXPECT_EQ(l(l.line.loaded()), "arm claim; ask ready");
  EXPECT_EQ(l.ready(),
            "disarm claim; give p; arm pointer; ask seen 1; give n; give r; arm pointer; "
            "ask seen 2");
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give a#1; ask taken 1");
}

TEST(InputLine, AClickThePageNeverSaidItHadGoesAgainToTheNextPageBeforeTheKeysAfterIt) {
  Line l;
  l.open();
  EXPECT_EQ(l.pointer(click('p')), "pass; arm pointer; ask seen 1");
  EXPECT_EQ(l.pointer(click('r')), "pass; arm pointer; ask seen 2");
  EXPECT_EQ(l.typed(key('a')), "");
  // The question fails: the page's process is gone before the view knows it.
  EXPECT_EQ(l.answer(Question::kSeen, 0, Reply::How::kLost),
            "disarm pointer; arm claim; ask ready");
  EXPECT_EQ(l.line.held(), 3u);
  l(l.line.ended());
  l(l.line.load_asked());
  l(l.line.loaded());
  EXPECT_EQ(l.ready(),
            "disarm claim; give p; arm pointer; ask seen 1; give r; arm pointer; ask seen 2");
  // A question WebKit dropped is asked again: the clicks are not given twice.
  EXPECT_EQ(l.answer(Question::kSeen, 0, Reply::How::kDropped), "ask seen 2");
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give a#1; ask taken 1");
}

TEST(InputLine, ADeathWhileAClickIsUnseenGivesItAgainAfterTheKeysBeforeItThatWereNotKept) {
  Line l;
  l.open();
  l.typed(key('a'));
  l.answer(Question::kTaken);
  l.pointer(click('p'));
  l.typed(key('b'));
  l(l.line.ended());
  EXPECT_EQ(l.line.held(), 3u);
  l(l.line.load_asked());
  l(l.line.loaded());
  EXPECT_EQ(l.ready(), "disarm claim; give a#1; ask taken 1");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #1; give p; arm pointer; ask seen 1");
  EXPECT_EQ(l.answer(Question::kSeen), "disarm pointer; give b#2; ask taken 2");
}

TEST(InputLine, PointerMovesOverADeadPageNeitherLoadItNorCrowdOutTheKeys) {
  Line l;
  l.open();
  l.typed(key('a'));
  l(l.line.ended());
  l(l.line.load_asked());
  l(l.line.loaded());
  l(l.line.ended());  // the page keeps dying
  std::string moves;
  for (std::size_t i = 0; i < 2 * kMostHeldInput; ++i) moves += l.pointer(motion('m'));
  EXPECT_EQ(moves, "");
  EXPECT_EQ(l.line.held(), 2u);
  EXPECT_EQ(l.typed(key('b')), "load");
  EXPECT_EQ(l.line.held(), 3u);
}

// Moves and scrolls in turn over a page that keeps dying fill the hold; a key or a click made
// after them takes the place of the oldest move, and the window keeps the focus. A hold full of
// scrolls (what the person did to the page) refuses the focus as one full of keys does.
TEST(InputLine, PointerMovesInAFullHoldGiveWayToTheKeysAndClicksAfterThem) {
  Line l;
  l.open();
  l(l.line.ended());
  for (std::size_t i = 0; i < kMostHeldInput; ++i) {
    l.pointer(motion('m'));
    l.pointer(scroll('s'));
  }
  EXPECT_EQ(l.line.held(), kMostHeldInput);
  EXPECT_EQ(l.typed(key('a')), "load");
  EXPECT_EQ(l.pointer(click('c')), "");
  EXPECT_EQ(l.typed(key('b')), "");
  EXPECT_EQ(l.line.held(), kMostHeldInput);
  l(l.line.loaded());
  std::string given = l.ready();
  for (int i = 0; i < 100 && !l.line.idle(); ++i) {
    given += "; " + l.answer(Question::kTaken) + "; " + l.answer(Question::kSeen);
  }
  EXPECT_TRUE(l.line.idle());
  given.erase(0, std::min(given.find("give a#"), given.size()));  // not the moves before
  EXPECT_NE(given.find("give a#1"), std::string::npos) << given;
  EXPECT_NE(given.find("give c"), std::string::npos) << given;
  EXPECT_NE(given.find("give b#2"), std::string::npos) << given;

  Line full;
  full.open();
  full(full.line.ended());
  for (std::size_t i = 0; i < kMostHeldInput; ++i) full.pointer(scroll('s'));
  EXPECT_EQ(full.typed(key('a')), "focus off; load");
  EXPECT_EQ(full.line.held(), kMostHeldInput);
}

TEST(InputLine, AHideWaitsForTheKeysAndStandsOnlyIfNoneCameAfterItOrTheWindowWasLeft) {
  Line l;
  l.open();
  EXPECT_EQ(l(l.line.hide_asked()), "hide");  // nothing on its way
  l.typed(key('a'));
  EXPECT_EQ(l(l.line.hide_asked()), "arm hide");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #1; disarm hide; hide");
  // A key given after the hide was asked for: the page asks again when done with it.
  l.typed(key('b'));
  l(l.line.hide_asked());
  EXPECT_EQ(l.typed(key('c')), "give c#3");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #2; ask taken 3");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #3; disarm hide; hide if left");
  // The window shown again drops a waiting hide; one whose keys take too long goes at the bound.
  l.typed(key('d'));
  l(l.line.hide_asked());
  EXPECT_EQ(l(l.line.shown()), "disarm hide; ask ready");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #4");
  l.ready();
  l.typed(key('e'));
  l(l.line.hide_asked());
  EXPECT_EQ(l(l.line.bound(Timer::kHide)), "hide");
}

TEST(InputLine, AFullHoldRefusesTheFocusUntilThePageHasItAll) {
  Line l;
  std::string first;
  for (std::size_t i = 0; i <= kMostHeldInput; ++i) {
    const std::string out = l.typed(key('k'));
    if (i == 0) first = out;
    if (i == kMostHeldInput) {
      EXPECT_EQ(out, "focus off");
    }
  }
  EXPECT_EQ(first, "load");
  EXPECT_EQ(l.line.held(), kMostHeldInput);
  l(l.line.loaded());
  l.ready();
  std::string last;
  while (!l.line.idle()) last = l.answer(Question::kTaken);
  EXPECT_EQ(last, "ask kept #4096; focus on");
}

TEST(InputLine, WhatWaitsForTheInputRunsOnceItIsGivenOrAtItsBound) {
  Line l;
  EXPECT_EQ(l(l.line.wait_given(milliseconds(5000))), "input given");
  l.typed(key('a'));
  EXPECT_EQ(l(l.line.wait_given(milliseconds(5000))), "arm given");
  EXPECT_EQ(l(l.line.wait_given(milliseconds(5000))), "");
  l(l.line.loaded());
  EXPECT_EQ(l.ready(), "disarm claim; give a#1; ask taken 1");
  EXPECT_EQ(l.answer(Question::kTaken), "ask kept #1; input given; disarm given");
  l(l.line.ended());  // the page goes down with nothing held
  l.typed(key('b'));
  l(l.line.wait_given(milliseconds(5000)));
  EXPECT_EQ(l(l.line.bound(Timer::kGiven)), "input given");
}

}  // namespace
}  // namespace brindo
