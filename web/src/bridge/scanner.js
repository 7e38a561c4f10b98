// The phone edition's camera scanner: one QR code, through the phone shell's scanner plug-in.
// The desktop shell has no such plug-in and refuses the call.
import { invoke } from './shell.js';

export async function scan_qr_code() {
  const result = await invoke('plugin:barcode-scanner|scan', { formats: ['QR_CODE'], windowed: false });
  return typeof result === 'string' ? result : (result?.content ?? '');
}
