// The project value sets with their interface labels, in display order.
// Codes are exact lower-case words compared case-sensitively; a code outside
// its set is shown as it came, so nothing the service sends is hidden.

export interface ValueOption {
  value: string;
  label: string;
}

export interface ConclusionOption extends ValueOption {
  description: string;
}

export const STAGES: readonly ValueOption[] = [
  { value: 'lead', label: '线索' },
  { value: 'evaluation', label: '评估' },
  { value: 'negotiation', label: '洽谈' },
  { value: 'proposal', label: '方案交流' },
  { value: 'won', label: '已成交' },
  { value: 'delivery', label: '交付' },
  { value: 'completed', label: '已完成' },
];

export const STATUSES: readonly ValueOption[] = [
  { value: 'active', label: '推进中' },
  { value: 'follow_up', label: '需跟进' },
  { value: 'risk', label: '有风险' },
  { value: 'delivery', label: '交付中' },
  { value: 'completed', label: '已完成' },
];

export const CONCLUSIONS: readonly ConclusionOption[] = [
  { value: 'completed', label: '已完成', description: '目标已达成' },
  { value: 'terminated', label: '已终止', description: '不再继续推进' },
  { value: 'paused', label: '暂缓', description: '后续可重新激活' },
];

export const CHANNELS: readonly ValueOption[] = [
  { value: 'phone', label: '电话' },
  { value: 'wechat', label: '微信' },
  { value: 'meeting', label: '会议' },
  { value: 'email', label: '邮件' },
  { value: 'onsite', label: '现场' },
];

export const ARCHIVE_PERIODS: readonly ValueOption[] = [
  { value: 'month', label: '近一个月' },
  { value: 'quarter', label: '近三个月' },
  { value: 'year', label: '近一年' },
];

function labelIn(set: readonly ValueOption[], code: string): string {
  return set.find((option) => option.value === code)?.label ?? code;
}

export const stageLabel = (code: string) => labelIn(STAGES, code);
export const statusLabel = (code: string) => labelIn(STATUSES, code);
export const conclusionLabel = (code: string) => labelIn(CONCLUSIONS, code);
export const channelLabel = (code: string) => labelIn(CHANNELS, code);

/** Stages drawn as steps of the stage track; "completed" is past the last one. */
export const TRACK_STAGES = ['lead', 'evaluation', 'negotiation', 'proposal', 'won', 'delivery'] as const;

/** Step labels of the track on the workspace summary. */
export const SUMMARY_TRACK_LABELS = ['线索', '评估', '洽谈', '方案', '成交', '交付'] as const;

/** Step labels of the track on the detail page: the stage labels less "交流". */
export const DETAIL_TRACK_LABELS = ['线索', '评估', '洽谈', '方案', '已成交', '交付'] as const;

/**
 * Index of the current step: 6 (every step done) for "completed", the
 * stage's step otherwise, -1 for a stage outside the track (no step marked).
 * Steps before the current one are done.
 */
export function trackPosition(stage: string): number {
  if (stage === 'completed') return TRACK_STAGES.length;
  return (TRACK_STAGES as readonly string[]).indexOf(stage);
}

export type StepState = 'done' | 'current' | 'todo';

export function stepStates(stage: string): StepState[] {
  const position = trackPosition(stage);
  return TRACK_STAGES.map((_, index) => {
    if (position < 0) return 'todo';
    if (index < position) return 'done';
    return index === position ? 'current' : 'todo';
  });
}

/** Label of an organization's relationship status on the detail page. */
export function organizationRelationshipLabel(code: string): string {
  switch (code) {
    case 'key':
      return '重点合作';
    case 'close':
      return '紧密合作';
    case 'stable':
      return '稳定合作';
    default:
      return '一般关系';
  }
}
