export interface LoadingSkeletonProps {
  /** Accessible name, e.g. "正在读取联系人". */
  label: string;
  /** Number of grey bars; 3 by default. */
  bars?: number;
}

/** Grey bars standing in for content that is loading. */
export function LoadingSkeleton({ label, bars = 3 }: LoadingSkeletonProps) {
  return (
    <div className="skeleton" role="status" aria-label={label} aria-busy="true">
      {Array.from({ length: bars }, (_, i) => (
        <span key={i} className="skeleton__bar" aria-hidden="true" />
      ))}
    </div>
  );
}
