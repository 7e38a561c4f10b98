// The orders of names shown in lists. Titles (A to Z, projects, calendars) ignore case and
// accents and read digit runs as numbers; area groups and the import's project names follow the
// locale's own string comparison.

const TITLE_ORDER = { numeric: true, sensitivity: 'base' };

// The page's locale given by its language, script and region alone: under a C or POSIX
// environment the default locale carries the POSIX variant (en-US-u-va-posix), whose order puts
// every capital before every small letter whatever the options ask for.
function locale_tag(locale) {
  const { language, script, region } = new Intl.Locale(locale);
  return [language, script, region].filter(Boolean).join('-') || 'en';
}

const default_locale = () => new Intl.Collator().resolvedOptions().locale;

// A locale that still tells "a" from "A" gives way to English.
export function title_collator(locale = default_locale()) {
  const collator = new Intl.Collator(locale_tag(locale), TITLE_ORDER);
  return collator.compare('a', 'A') === 0 ? collator : new Intl.Collator('en', TITLE_ORDER);
}

// The locale's string comparison with its default options (digits compared one by one, case
// only breaking ties); one that puts a capital before every small letter gives way to English.
export function text_collator(locale = default_locale()) {
  const collator = new Intl.Collator(locale_tag(locale));
  return collator.compare('B', 'a') > 0 ? collator : new Intl.Collator('en');
}

const titles = title_collator();
export const compare_titles = (a, b) => titles.compare(a ?? '', b ?? '');

const texts = text_collator();
export const compare_text = (a, b) => texts.compare(a ?? '', b ?? '');
