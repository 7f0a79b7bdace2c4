// Window events through which screens talk to each other. All are dispatched
// on and listened to at `window`.

/** Opens the quick-record dialog; detail = its initial values. */
export const QUICK_RECORD_EVENT = 'corvane:quick-record';
/** Asks every screen that shows follow-up or engagement data to reload. */
export const ENGAGEMENT_CHANGED_EVENT = 'corvane:engagement-changed';
/** A quick record was saved; detail = { initialText }. */
export const RECORD_SAVED_EVENT = 'corvane:record-saved';

export interface QuickRecordInitialValues {
  personId?: string;
  kind?: 'note' | 'contact';
  text?: string;
}

export interface RecordSavedDetail {
  /** The text the dialog was opened with; absent when it had none. */
  initialText?: string;
}

export function openQuickRecord(initialValues?: QuickRecordInitialValues): void {
  window.dispatchEvent(new CustomEvent(QUICK_RECORD_EVENT, { detail: initialValues ?? null }));
}

export function notifyEngagementChanged(): void {
  window.dispatchEvent(new Event(ENGAGEMENT_CHANGED_EVENT));
}

export function notifyRecordSaved(detail: RecordSavedDetail): void {
  window.dispatchEvent(new CustomEvent(RECORD_SAVED_EVENT, { detail }));
}
