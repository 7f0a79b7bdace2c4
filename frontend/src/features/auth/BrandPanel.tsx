import { FileLock2, History, Share2 } from 'lucide-react';
import { NetworkLogo } from '../../components/NetworkLogo';

function LineLandscape() {
  return (
    <svg className="brand-panel__landscape" viewBox="0 0 560 220" aria-hidden="true" focusable="false">
      <g fill="none" stroke="currentColor" strokeLinecap="round" strokeLinejoin="round">
        <path d="M0 176 C 70 150, 110 118, 168 132 S 270 92, 330 110 S 450 70, 560 96" strokeWidth="1.4" opacity="0.55" />
        <path d="M0 196 C 90 172, 150 160, 228 170 S 360 138, 430 150 S 520 136, 560 142" strokeWidth="1.2" opacity="0.4" />
        <path d="M0 212 C 120 200, 230 198, 320 204 S 480 194, 560 198" strokeWidth="1" opacity="0.3" />
        <path d="M96 150 L 132 98 L 168 132" strokeWidth="1.2" opacity="0.5" />
        <path d="M300 116 L 352 46 L 400 100 L 428 78 L 470 92" strokeWidth="1.2" opacity="0.55" />
      </g>
      <g fill="currentColor" opacity="0.75">
        <circle cx="132" cy="98" r="3.5" />
        <circle cx="352" cy="46" r="4" />
        <circle cx="428" cy="78" r="3" />
      </g>
      <g stroke="currentColor" strokeDasharray="2 5" strokeWidth="1" opacity="0.45">
        <line x1="132" y1="98" x2="352" y2="46" />
        <line x1="352" y1="46" x2="428" y2="78" />
      </g>
      <circle cx="470" cy="38" r="14" fill="#c88745" opacity="0.8" />
    </svg>
  );
}

const BENEFITS = [
  { icon: Share2, label: '团队资源共享' },
  { icon: FileLock2, label: '联系方式受控' },
  { icon: History, label: '关键操作留痕' },
];

/** The product introduction beside the account forms. */
export function BrandPanel() {
  return (
    <section className="brand-panel" aria-label="Corvane产品介绍">
      <div className="brand-panel__mark">
        <NetworkLogo size={40} />
        <span className="brand-panel__name">Corvane</span>
      </div>
      <div className="brand-panel__copy">
        <h1 className="brand-panel__heading">
          让团队的人脉，
          <br />
          真正连接起来
        </h1>
        <p className="brand-panel__sentence">统一沉淀联系人、资源与项目，让每一次协作都有迹可循</p>
        <ul className="brand-panel__benefits">
          {BENEFITS.map(({ icon: Icon, label }) => (
            <li key={label} className="brand-panel__benefit">
              <Icon size={16} aria-hidden="true" />
              {label}
            </li>
          ))}
        </ul>
      </div>
      <LineLandscape />
    </section>
  );
}
