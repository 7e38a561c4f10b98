// The help cards of the views: what each list is for and how to use it. {note} stands for
// the capture shortcut's note, which only the desktop layout shows.

export const capture_hotkey_note = ' (Ctrl+Alt+Space works from any app)';

export const help_cards = {
  inbox: {
    title: "Inbox: everything you haven't decided about yet",
    what: "Get things out of your head the moment they come up{note}. Don't sort while capturing: just write it down.",
    todo: [
      'Once a day, take each item and ask "What is the next action?"',
      'Two minutes or less: do it now and tick it off.',
      'Has a day: give it the date and it moves to Scheduled.',
      'Someone else does it: Waiting For. Maybe one day: Someday. Several steps: a project.',
      'Anything else you will do: Next Actions. Or delete it.',
    ],
    example: 'Goal: an empty Inbox. Nothing here means everything has a home.',
  },
  today: {
    title: 'Today: what you plan to do today',
    what: 'Tasks due today or overdue, tasks whose start date has come, and anything you picked for today.',
    todo: [
      'In the morning, pick a few tasks from Next Actions (the sun button, or swipe right on the phone).',
      'Keep it short: a list you can finish beats a list that only grows.',
      'Whatever is left tonight simply goes back to waiting; nothing is lost.',
    ],
  },
  starred: {
    title: 'Starred: what matters most',
    what: 'Every task you marked with a star, from any list. In any list, Sort (next to its title) can put starred tasks on top.',
    todo: ['Star sparingly: if everything is important, nothing is.', 'Look here when you choose what goes on Today.'],
  },
  next: {
    title: 'Next Actions: decided, with no date',
    what: 'Each task here is something you have decided to do and could do right now, with no thinking left. None has a date: a date is a decision already made, so dated tasks are in Scheduled and turn up on Today on their day. This is the list you pick from.',
    todo: [
      'Write each one as a visible action that starts with a verb.',
      "From each project only its next action is here (the first task, or the ones marked Next); when it is done, the project's next task comes up by itself.",
      'Use contexts (@calls, @errands...) to see only what you can do where you are.',
    ],
    example: 'Not "Dentist" but "Call the dentist to book a cleaning".',
  },
  waiting: {
    title: 'Waiting For: things other people owe you',
    what: 'When you hand something off or are waiting on a reply, it goes here so you can stop holding it in your head.',
    todo: [
      "Name the person and what you're waiting for.",
      'Add a date if you want to chase it then: it stays here and also shows in Scheduled and on Today that day.',
      'Go through it in the weekly review and follow up on anything stuck.',
    ],
    example: '"Landlord: signed lease" or "Online shop: refund for the blender".',
  },
  scheduled: {
    title: 'Scheduled: everything with a date',
    what: 'Every open task with a due date, earliest first (late ones on top), and tasks whose start date is still to come. It is your calendar: on its day a task is on Today by itself. Dated tasks are never in Next Actions, because the date already says when.',
    todo: [
      'Give a task a due date when it has to happen on or by a day.',
      "Give it a start date when there's no point seeing it before then.",
      'Use due dates only for real deadlines; a fake deadline teaches you to ignore them.',
    ],
    example: '"Renew passport" starting two months before it expires.',
  },
  someday: {
    title: "Someday/Maybe: ideas you're not committing to now",
    what: 'Things you might want to do one day. Keeping them here lets you forget them without losing them.',
    todo: [
      'Look through it in the weekly review.',
      'When one becomes real, move it to Next Actions or make it a project.',
      'Delete what no longer interests you; that is allowed.',
    ],
    example: '"Learn Spanish", "Visit Japan", "Build a bookshelf".',
  },
  reminders: {
    title: 'Reminders: nudges that build habits',
    what: 'A reminder pops up at its time and stays off Today, Scheduled and your calendar, so it never crowds them. In Brindo the calendar is only for what must happen at a set time; a nudge to build a habit is a trigger you need until the habit sticks. Each one repeats every day unless you change it, and moves on to the next day by itself, ticked or not.',
    todo: [
      'One habit per reminder, worded as what to do when it pops up: "Stop working, get ready for the gym".',
      'Set the time a few minutes before you must act, and the days it repeats (every day, weekdays, Mon/Wed/Fri...).',
      'When it pops up: Done if you did it (it counts the day), Snooze for a few minutes more, or just close it.',
      'Build one or two habits at a time; more and you start ignoring them.',
      'In the weekly review, delete the reminder of a habit that has stuck. That is the goal: the habit, not the reminder.',
      'Something that must happen at a set time (a class, an appointment) is a dated task, not a reminder. Want reminders on Today, Scheduled or your phone calendar after all? Tick those above the list.',
    ],
    example:
      '"Gym: stop working" every day at 11:00. "Stretch" weekdays at 15:00. "Plan tomorrow" every evening at 18:00.',
  },
  logbook: {
    title: "Logbook: what you've finished",
    what: 'Recently completed tasks. Useful in the weekly review, and to reopen something ticked off by mistake.',
    todo: ['Click a tick to reopen a task.'],
  },
  projects: {
    title: 'Projects: any result that takes more than one step',
    what: 'A project is the outcome you want ("New car bought"), not the work itself. Its tasks are the steps.',
    todo: [
      "Name each project as the result, so you know when it's done.",
      'Keep at least one next action in every active project.',
      'Group projects by area of your life (Home, Work, Health...) if that helps.',
    ],
    example: '"Kitchen painted" with the next action "Buy paint samples at the hardware store".',
  },
  project: {
    title: 'A project: one result, its steps listed here',
    what: 'Everything needed to finish this project. One task at a time goes to Next Actions: the first one here. The rest wait as Later; when the one in Next Actions is done, the next one comes up by itself. Dated tasks are in Scheduled.',
    todo: [
      "Add the steps you can think of, in the order you will do them; they don't need to be complete.",
      "Wrong one up next? Click Later on it (the next one comes up), or Later on another task to make it a next action. Several can be Next when they don't depend on each other.",
      'Not now, maybe never: move it to Someday/Maybe. Not before a day: give it a start date.',
      'When the result is reached, mark the project done.',
    ],
  },
  area: {
    title: 'An area: a part of your life you keep up',
    what: 'Areas (Home, Work, Health, Finances...) never finish; they hold the projects and tasks that belong to them.',
    todo: [
      'Put projects and loose tasks in an area to see one part of your life at a time.',
      'In the weekly review, ask whether each area needs something new.',
    ],
  },
  context: {
    title: 'A context: where or with what you can do the task',
    what: 'A context (@calls, @computer, @errands, @home) shows every task you can do in that place or with that tool, dated or not: at the store you want the whole @shopping list. Dates are about when; a context is about where.',
    todo: [
      'Give tasks a context when it helps you pick: on the road, open @errands.',
      'Keep the list of contexts short.',
    ],
  },
  review: {
    title: 'Weekly Review: the habit that keeps the system trusted',
    what: 'Once a week, get clear, get current and look ahead. It usually takes 30 to 60 minutes.',
    todo: [
      'Empty the Inbox and anything else you collected.',
      'Look at every project: does each have a next action?',
      'Go through Waiting For, Scheduled and Someday/Maybe.',
      'Look at the past week and the coming weeks on your calendar.',
    ],
  },
};

export const has_help_card = (kind) => Object.hasOwn(help_cards, kind);

export function help_card(kind, phone = false) {
  const card = help_cards[kind];
  if (!card) return null;
  return { ...card, what: card.what.replace('{note}', phone ? '' : capture_hotkey_note) };
}

// The method dialog: its five steps (name in bold, then its text) and the lists at a glance.
export const method_steps = [
  [
    'Capture',
    'Write down everything that has your attention, the moment it shows up, into the Inbox. Your head is for having ideas, not holding them.',
  ],
  [
    'Clarify',
    'For each item ask: is it something to act on? If not, delete it or put it in Someday/Maybe. If yes: what is the very next action? Under two minutes, do it now.',
  ],
  [
    'Organize',
    'Put each action where it belongs: give it a date if it has a day (Scheduled), Waiting For if someone else does it, a project if it takes more than one step, Someday if not now, otherwise Next Actions.',
  ],
  [
    'Review',
    'Look at your lists often, and once a week do the Weekly Review so you can trust that nothing has slipped.',
  ],
  [
    'Do',
    'Pick from Next Actions (or Today) based on where you are, how much time and energy you have, and what matters most.',
  ],
];

export const lists_at_a_glance = [
  ['Inbox', 'Not decided yet. Everything you capture lands here until you decide what it is.'],
  ['Next Actions', 'Decided, no date: do it when you can. This is the list you pick from.'],
  ['Scheduled', 'Has a date: the calendar. A date is a decision already made, so these are never in Next Actions.'],
  ['Today', 'What you do today: due or late, started, or picked from Next Actions.'],
  ['Waiting For', 'Someone else does it; you follow up.'],
  ['Someday/Maybe', 'Not now, maybe later.'],
  ['Reminders', 'Nudges to build a habit: they pop up at their time and stay off your other lists.'],
  ['Contexts', 'Where or with what (@calls, @shopping): every task you can do there, dated or not.'],
];
