/** The decorative ridge line behind the organizations header. */
export function Landscape() {
  return (
    <svg className="organization-landscape" viewBox="0 0 640 120" preserveAspectRatio="none" aria-hidden="true" focusable="false">
      <path d="M0 120 L0 86 C70 60 120 70 180 52 C240 34 290 62 350 48 C420 30 470 14 530 30 C580 42 610 36 640 28 L640 120 Z" />
      <path d="M0 120 L0 100 C80 84 150 92 220 78 C300 62 360 86 440 72 C510 60 570 70 640 58 L640 120 Z" />
      <circle cx="548" cy="22" r="10" />
    </svg>
  );
}
