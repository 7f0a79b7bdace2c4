// What other screens use of the follow-up feature.
export { FollowUpPage } from './FollowUpPage';
export { CreateFollowUpDrawer, type CreateFollowUpDrawerProps } from './CreateFollowUpDrawer';
export { CompleteFollowUpDrawer, type CompleteFollowUpDrawerProps } from './CompleteFollowUpDrawer';
export { QuickRecordDialog, type QuickRecordDialogProps } from './QuickRecordDialog';
export { ReminderSettingsDialog, type ReminderSettingsDialogProps } from './ReminderSettingsDialog';
