export type AvatarSize = 'small' | 'medium' | 'large';

export interface AvatarProps {
  name: string;
  initial: string;
  size?: AvatarSize;
  /** Any integer; taken modulo 5 to pick one of five background tones. */
  tone?: number;
}

/** Round badge with a person's initial on one of five tones. */
export function Avatar({ name, initial, size = 'medium', tone = 0 }: AvatarProps) {
  const safeTone = ((Math.trunc(tone) % 5) + 5) % 5;
  return (
    <span
      className={`avatar avatar--${size} avatar--tone-${safeTone}`}
      role="img"
      aria-label={`${name}的头像`}
    >
      {initial}
    </span>
  );
}
