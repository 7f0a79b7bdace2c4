export { SoftwareUpdateDialog } from './SoftwareUpdateDialog';
export { useUpdateStatusTracker } from './useUpdateStatusTracker';
export type { UpdateStatusTracker } from './useUpdateStatusTracker';
