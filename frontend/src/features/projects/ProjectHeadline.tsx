import type { ProjectDetail } from '../../bridge/records';
import { ME } from './projectForms';
import { stageLabel, statusLabel } from './projectValues';

/** The project a drawer works on: stage, status, name, organization and owner. */
export function ProjectHeadline({ detail, ownerSeparator }: { detail: ProjectDetail; ownerSeparator: string }) {
  return (
    <div className="project-drawer-project">
      <p className="project-drawer-project__tags">
        <span className="project-stage-tag">{stageLabel(detail.stage)}</span>
        <span className={`project-status-pill project-status-pill--${detail.status}`}>{statusLabel(detail.status)}</span>
      </p>
      <p className="project-drawer-project__name">{detail.name}</p>
      <p className="project-drawer-project__meta">
        {`${detail.organizationName || '未关联组织'} · 负责人${ownerSeparator}${detail.ownerName || ME}`}
      </p>
    </div>
  );
}
