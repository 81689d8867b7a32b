// The type of the bundle's entry as the rest of the client sees it; the entry itself is React
// code checked by this folder's own tsconfig.
import type { MountCanvas } from "./contract";

export declare const mountCanvas: MountCanvas;
