// The one order of titles and names shown in a list (A to Z, area groups, projects, calendars):
// case and accents ignored, digit runs read as numbers, in every locale.

const TITLE_ORDER = { numeric: true, sensitivity: 'base' };

// The collator of the page's locale, given by its language, script and region alone: under a C
// or POSIX environment the default locale carries the POSIX variant (en-US-u-va-posix), whose
// order puts every capital before every small letter whatever the sensitivity asked for. A
// locale that still tells "a" from "A" gives way to English.
export function title_collator(locale = new Intl.Collator().resolvedOptions().locale) {
  const { language, script, region } = new Intl.Locale(locale);
  const tag = [language, script, region].filter(Boolean).join('-') || 'en';
  const collator = new Intl.Collator(tag, TITLE_ORDER);
  return collator.compare('a', 'A') === 0 ? collator : new Intl.Collator('en', TITLE_ORDER);
}

const collator = title_collator();
export const compare_titles = (a, b) => collator.compare(a ?? '', b ?? '');
