// Pieces shown on both the workspace summary and the detail page.

import { ArrowRight, Check } from 'lucide-react';
import { Avatar } from '../../components/Avatar';
import { initialOf, personTone } from '../../bridge/helpers';
import { stageLabel, stepStates } from './projectValues';
import { ME } from './projectForms';

export interface StageTrackProps {
  stage: string;
  labels: readonly string[];
}

/** The six-step stage track; a completed project has every step done. */
export function ProjectStageProgress({ stage, labels }: StageTrackProps) {
  const states = stepStates(stage);
  return (
    <ol className="project-stage-track" aria-label={`项目阶段：${stageLabel(stage)}`}>
      {states.map((state, index) => (
        <li
          key={labels[index]}
          className={`project-stage-track__step project-stage-track__step--${state}`}
          aria-current={state === 'current' ? 'step' : undefined}
        >
          <span className="project-stage-track__dot" aria-hidden="true">
            {state === 'done' ? <Check size={12} strokeWidth={3} /> : index + 1}
          </span>
          <span className="project-stage-track__label">{labels[index]}</span>
        </li>
      ))}
    </ol>
  );
}

export function PersonBadge({ name, initial, size = 'small' }: { name: string; initial?: string; size?: 'small' | 'medium' }) {
  return (
    <span className="project-person-badge">
      <Avatar name={name} initial={initial || initialOf(name)} size={size} tone={personTone({ name })} />
      <span className="project-person-badge__name">{name}</span>
    </span>
  );
}

export interface RelationPathProps {
  connectorName: string;
  connectorInitial: string;
  candidateName: string;
  candidateInitial: string;
  relationshipLabel: string;
}

/** "我" → connector → candidate, or a note that no core relationship exists. */
export function RelationPath(props: RelationPathProps & { introduction?: boolean }) {
  if (!props.connectorName || !props.candidateName) {
    return <p className="project-muted-note">尚未建立项目核心关系</p>;
  }
  return (
    <div className="project-relation-path">
      <div className="project-relation-path__chain">
        <PersonBadge name={ME} initial={ME} />
        <ArrowRight size={14} aria-label="到" className="project-relation-path__arrow" />
        <PersonBadge name={props.connectorName} initial={props.connectorInitial} />
        <ArrowRight size={14} aria-label="到" className="project-relation-path__arrow" />
        <PersonBadge name={props.candidateName} initial={props.candidateInitial} />
      </div>
      <p className="project-relation-path__label">{`${props.relationshipLabel || '已记录关系'} · 可信路径`}</p>
      {props.introduction && (
        <p className="project-relation-path__intro">{`${props.connectorName}可直接引荐${props.candidateName}`}</p>
      )}
    </div>
  );
}
