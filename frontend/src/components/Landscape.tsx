/**
 * The decorative line landscape drawn behind a page (hills, peaks joined
 * like a network, a copper sun). Purely ornamental: hidden from assistive
 * technology and from the pointer.
 */
export function Landscape() {
  return (
    <svg className="landscape" viewBox="0 0 1200 260" preserveAspectRatio="xMidYMax slice" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id="landscape-fill" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#e8eee7" stopOpacity="0.9" />
          <stop offset="1" stopColor="#faf7f0" stopOpacity="0" />
        </linearGradient>
      </defs>
      <path
        d="M0 190 C 120 150, 210 120, 320 140 S 520 90, 640 112 S 860 60, 980 88 S 1130 96, 1200 84 L 1200 260 L 0 260 Z"
        fill="url(#landscape-fill)"
      />
      <g fill="none" stroke="#315b47" strokeLinecap="round" strokeLinejoin="round">
        <path d="M0 190 C 120 150, 210 120, 320 140 S 520 90, 640 112 S 860 60, 980 88 S 1130 96, 1200 84" strokeWidth="1.4" opacity="0.35" />
        <path d="M0 222 C 160 196, 300 188, 430 200 S 700 170, 820 182 S 1060 166, 1200 172" strokeWidth="1.2" opacity="0.25" />
        <path d="M210 128 L 268 62 L 320 140" strokeWidth="1.2" opacity="0.32" />
        <path d="M760 96 L 842 18 L 912 80 L 950 56 L 1010 86" strokeWidth="1.2" opacity="0.35" />
      </g>
      <g fill="#315b47" opacity="0.45">
        <circle cx="268" cy="62" r="4" />
        <circle cx="842" cy="18" r="4.5" />
        <circle cx="950" cy="56" r="3.5" />
      </g>
      <g stroke="#315b47" strokeDasharray="2 6" strokeWidth="1" opacity="0.3">
        <line x1="268" y1="62" x2="842" y2="18" />
        <line x1="842" y1="18" x2="950" y2="56" />
      </g>
      <circle cx="1080" cy="40" r="18" fill="#c88745" opacity="0.35" />
    </svg>
  );
}
