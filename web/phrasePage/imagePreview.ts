// An image attachment read by the host as a data URL, for the preview that
// the phrase page shows while the pointer rests on its chip.
import { getImageBase64 } from '../host/commands'

export const imageDataUrl = (path: string): Promise<string> => getImageBase64({ file_path: path })
