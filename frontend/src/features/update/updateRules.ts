import type { UpdateStatus } from '../../bridge/records';

/** Phases in which the back end is working and the status is polled. */
export const POLLED_PHASES: ReadonlySet<string> = new Set(['checking', 'downloading']);

/** Phases in which opening the dialog does not start a check. */
const NO_CHECK_ON_OPEN: ReadonlySet<string> = new Set(['ready', 'checking', 'downloading', 'installing']);

/** Phases in which the primary button waits for the back end. */
const BUTTON_WAITS: ReadonlySet<string> = new Set(['downloading', 'checking', 'installing']);

export const AUTO_CHECK_INTERVAL_MS = 21_600_000;
export const POLL_INTERVAL_MS = 1_000;

export const OPEN_FORM_MESSAGE = '请先保存或关闭正在编辑的表单，再安装更新';
export const INSTALL_QUESTION = '安装更新会退出并重新打开Corvane。确认已保存所有内容？';

/** Downloaded share in whole percent: 0 without a known total, never above 100. */
export function downloadPercent(status: Pick<UpdateStatus, 'downloaded' | 'total'>): number {
  if (!(status.total > 0)) return 0;
  return Math.min(100, Math.round((status.downloaded / status.total) * 100));
}

export function isPolledPhase(status: UpdateStatus | null): boolean {
  return status !== null && POLLED_PHASES.has(status.phase);
}

/** Whether opening the dialog from the frame starts a check. */
export function checksOnOpen(status: UpdateStatus | null): boolean {
  return status === null || !NO_CHECK_ON_OPEN.has(status.phase);
}

export function headingText(status: UpdateStatus | null): string {
  return status?.available ? `发现新版本 ${status.version}` : '软件更新';
}

export function statusLineText(status: UpdateStatus | null): string {
  switch (status?.phase) {
    case 'ready':
      return '更新包已就绪';
    case 'downloading':
      return `正在下载 ${downloadPercent(status)}%`;
    case 'current':
      return '已是最新版本';
    case 'available':
      return '有新版本可供下载';
    case 'error':
      return '更新未完成，可重试';
    default:
      return '正在检查更新…';
  }
}

export type PrimaryAction = 'install' | 'download' | 'check';

/** What the primary button does for this status (ignoring busy). */
export function primaryAction(status: UpdateStatus | null): PrimaryAction {
  if (status?.phase === 'ready') return 'install';
  if (status?.available) return 'download';
  return 'check';
}

export function primaryButton(status: UpdateStatus | null, busy: boolean): { text: string; enabled: boolean } {
  const action = primaryAction(status);
  const text = busy ? '处理中…' : action === 'install' ? '安装并重启' : action === 'download' ? '下载更新' : '检查更新';
  const enabled = !busy && !(status !== null && BUTTON_WAITS.has(status.phase));
  return { text, enabled };
}

/**
 * The alert line: the first non-empty of the dialog's, the tracker's and the
 * status's text, else the notice of a rolled-back update; '' hides it.
 */
export function alertText(
  dialogError: string,
  trackerError: string,
  status: UpdateStatus | null,
  notice = '',
): string {
  if (!dialogError && !trackerError && status?.phase !== 'error') return notice;
  return dialogError || trackerError || status?.message || notice;
}

/** Whether the top bar shows "发现新版本". */
export function badgeShown(status: UpdateStatus | null): boolean {
  return status?.available === true;
}
