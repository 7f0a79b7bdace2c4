export interface NetworkLogoProps {
  size?: number;
  className?: string;
}

const NODES = [0, 1, 2, 3, 4].map((i) => {
  const angle = -Math.PI / 2 + (i * 2 * Math.PI) / 5;
  return { x: 24 + 15 * Math.cos(angle), y: 24 + 15 * Math.sin(angle) };
});

/** The product mark: five nodes joined to a smaller copper centre node. */
export function NetworkLogo({ size = 32, className }: NetworkLogoProps) {
  return (
    <svg
      className={className ? `network-logo ${className}` : 'network-logo'}
      width={size}
      height={size}
      viewBox="0 0 48 48"
      role="img"
      aria-label="Corvane"
    >
      <g stroke="currentColor" strokeWidth="1.4" strokeLinecap="round">
        {NODES.map((node, i) => (
          <line key={i} x1="24" y1="24" x2={node.x.toFixed(2)} y2={node.y.toFixed(2)} />
        ))}
      </g>
      <g fill="currentColor">
        {NODES.map((node, i) => (
          <circle key={i} cx={node.x.toFixed(2)} cy={node.y.toFixed(2)} r="4.6" />
        ))}
      </g>
      <circle cx="24" cy="24" r="3.6" fill="#b86a2b" />
    </svg>
  );
}
