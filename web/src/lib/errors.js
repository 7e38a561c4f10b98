// Errors reach the page as text: the backend's message, or an exception's.
export function error_text(error) {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}
