// Writes a text to the clipboard; a missing or refusing clipboard is ignored (the text stays
// on screen to copy by hand).
export function copy_text(text) {
  try {
    globalThis.navigator?.clipboard?.writeText(text)?.catch?.(() => {});
  } catch {
    // nothing to do
  }
}
