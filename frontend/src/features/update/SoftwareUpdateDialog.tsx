import { Download, ShieldCheck } from 'lucide-react';
import { useRef, useState } from 'react';
import { DownloadUpdate, InstallUpdate, SaveUpdatePreferences } from '../../bridge/backend';
import { errorText } from '../../bridge/helpers';
import type { UpdatePreferences, UpdateStatus } from '../../bridge/records';
import { ModalDialog } from '../../components/ModalDialog';
import { OPEN_SURFACE_ATTRIBUTE, openEditingSurface } from '../../components/openSurface';
import {
  INSTALL_QUESTION,
  OPEN_FORM_MESSAGE,
  alertText,
  headingText,
  primaryAction,
  primaryButton,
  statusLineText,
} from './updateRules';
import './update.css';

export interface SoftwareUpdateDialogProps {
  status: UpdateStatus | null;
  trackerError: string;
  setStatus: (status: UpdateStatus) => void;
  check: () => Promise<void>;
  /** Why the last update was rolled back ('' when none): shown in the alert line. */
  notice?: string;
  onClose: () => void;
  /** Asks the user to confirm installing; the web view's own confirmation by default. */
  confirmInstall?: (question: string) => boolean;
}

/** "软件更新": check, download and install a release, and the two update preferences. */
export function SoftwareUpdateDialog({
  status,
  trackerError,
  setStatus,
  check,
  notice = '',
  onClose,
  confirmInstall = (question) => window.confirm(question),
}: SoftwareUpdateDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const bodyRef = useRef<HTMLDivElement>(null);
  const button = primaryButton(status, busy);
  const alert = alertText(error, trackerError, status, notice);

  async function install() {
    const own = bodyRef.current?.closest(`[${OPEN_SURFACE_ATTRIBUTE}]`) ?? null;
    if (openEditingSurface(document, own)) throw new Error(OPEN_FORM_MESSAGE);
    if (!confirmInstall(INSTALL_QUESTION)) return;
    await InstallUpdate();
  }

  async function runPrimary() {
    setError('');
    setBusy(true);
    try {
      const action = primaryAction(status);
      if (action === 'install') {
        await install();
      } else if (action === 'download' && status) {
        setStatus({ ...status, phase: 'downloading' });
        setStatus(await DownloadUpdate());
      } else {
        await check();
      }
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  async function savePreference(change: Partial<UpdatePreferences>) {
    if (!status) return;
    setError('');
    try {
      setStatus(await SaveUpdatePreferences({ ...status.preferences, ...change }));
    } catch (failure) {
      setError(errorText(failure));
    }
  }

  return (
    <ModalDialog
      title="软件更新"
      icon={<Download size={20} />}
      className="update-dialog"
      layerLabel="关闭更新窗口"
      busy={busy}
      closeWhileBusy={false}
      onClose={() => {
        if (!busy) onClose();
      }}
      footer={
        <>
          <div className="update-dialog__actions">
            <button type="button" className="button" disabled={busy} onClick={onClose}>
              稍后
            </button>
            <button
              type="button"
              className="button button--primary"
              disabled={!button.enabled}
              onClick={() => void runPrimary()}
            >
              {button.text}
            </button>
          </div>
          <p className="update-dialog__note">请先保存正在编辑的内容。安装失败将保留原版本。</p>
        </>
      }
    >
      <div ref={bodyRef} className="update-dialog__body">
        <h3 className="update-dialog__heading">{headingText(status)}</h3>
        <p className="update-dialog__version">当前版本 {status ? status.currentVersion : '正在读取…'}</p>
        {status?.available && (
          <section className="update-dialog__notes" aria-labelledby="update-notes-title">
            <h4 id="update-notes-title">本次更新</h4>
            {status.notes.length > 0 ? (
              status.notes.map((note, index) => <p key={index}>{note}</p>)
            ) : (
              <p>最新发布版本，可下载后安装。</p>
            )}
          </section>
        )}
        {status && (
          <div className="update-dialog__preferences">
            <label className="update-dialog__check">
              <input
                type="checkbox"
                checked={status.preferences.autoCheck}
                onChange={(event) => void savePreference({ autoCheck: event.target.checked })}
              />
              启动时自动检查更新
            </label>
            <label className="update-dialog__check">
              <input
                type="checkbox"
                checked={status.preferences.autoDownload}
                onChange={(event) => void savePreference({ autoDownload: event.target.checked })}
              />
              自动下载新版本
            </label>
            <p className="update-dialog__hint">下载后由你确认安装，不会突然重启</p>
          </div>
        )}
        <div className="update-dialog__status" role="status">
          <ShieldCheck size={16} aria-hidden="true" />
          <span>
            <span className="update-dialog__phase">{statusLineText(status)}</span>
            <small>安装前校验发布签名与完整性</small>
          </span>
        </div>
        {alert && (
          <p className="form-alert" role="alert">
            {alert}
          </p>
        )}
      </div>
    </ModalDialog>
  );
}
