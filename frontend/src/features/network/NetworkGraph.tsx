import { Check, Maximize2, Plus, ZoomIn, ZoomOut } from 'lucide-react';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { NetworkPerson } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { VirtualList } from '../../components/VirtualList';
import {
  CARD_HEIGHT,
  cardWidth,
  companyLine,
  companyLineOrPending,
  computeConnectors,
  drawnConnectors,
  fitZoom,
  footerCountText,
  initialOf,
  nodesInView,
  tilesInView,
  ownerText,
  selectedPath,
  zoomIn,
  zoomOut,
  type Connector,
  type LayoutNode,
  type NetworkLayout,
  type NetworkScope,
  type Rect,
} from './networkRules';

// Layout units drawn beyond each side of the viewport, so a short scroll
// finds its cards already there.
const OVERSCAN = 240;
const WAITING_ROW = 56;
const SNAP = OVERSCAN / 2;
// The connectors are drawn tile by tile, each cut to its tile: a tile that
// stays in view keeps its paths as they are while the canvas scrolls. A tile
// is as wide as five member groups, so few connectors are cut sideways.
const TILE_WIDTH = 12 * SNAP;
const TILE_HEIGHT = 8 * SNAP;
const snapDown = (v: number) => Math.floor(v / SNAP) * SNAP;
const snapUp = (v: number) => Math.ceil(v / SNAP) * SNAP;
// A zoom step scales the drawn set at once; which cards and connectors are
// drawn is chosen again once the steps pause this long and a frame has passed
// without a step (a slow frame is no pause).
const ZOOM_SETTLE_MS = 180;

export interface PersonNodeProps {
  node: LayoutNode;
  width: number;
  selected: boolean;
  currentUserId: string;
  onSelect: (id: string) => void;
}

/** One contact card, standing at its layout position in canvas units (the drawn set is scaled as one). */
export const PersonNode = memo(function PersonNode({ node, width, selected, currentUserId, onSelect }: PersonNodeProps) {
  const { person } = node;
  const known = person.acquaintances?.length ?? 0;
  return (
    <button
      type="button"
      className={`network-node network-node--tone-${node.tone}${node.context ? ' network-node--context' : ''}${
        selected ? ' network-node--selected' : ''
      }`}
      style={{ left: node.x, top: node.y, width, height: CARD_HEIGHT }}
      aria-pressed={selected}
      onClick={() => onSelect(person.id)}
    >
      {node.context && <span className="network-node__badge">团队关联</span>}
      <span className="network-node__head">
        <Avatar name={person.name} initial={initialOf(person.name)} tone={node.tone} size="small" />
        <span className="network-node__name">{person.name}</span>
        {selected && <Check className="network-node__mark" size={16} aria-label="已选中" />}
      </span>
      <span className="network-node__line">{companyLineOrPending(person)}</span>
      <span className="network-node__meta">
        <span>维护：{ownerText(person, currentUserId)}</span>
        {known > 1 && <span className="network-node__known">{known} 位成员认识</span>}
      </span>
    </button>
  );
});

interface ConnectorPathProps {
  connector: Connector;
  /** The part of the connector's path that is drawn. */
  d: string;
  dashOffset: number;
  /** Whether this piece carries the active connector's label. */
  label: boolean;
}

const ConnectorPath = memo(function ConnectorPath({ connector, d, dashOffset, label }: ConnectorPathProps) {
  const className = [
    'network-edge',
    connector.introduction && 'network-edge--introduction',
    connector.context && 'network-edge--context',
    connector.active && 'network-edge--active',
  ]
    .filter(Boolean)
    .join(' ');
  return (
    <g className={className}>
      {d !== '' && <path d={d} style={dashOffset > 0 ? { strokeDashoffset: dashOffset } : undefined} />}
      {label && (
        <text x={connector.label.x} y={connector.label.y} textAnchor="middle">
          {connector.edge.label}
        </text>
      )}
    </g>
  );
});

interface WaitingListProps {
  people: ReadonlyArray<NetworkPerson>;
  selectedId: string;
  currentUserId: string;
  onSelect: (id: string) => void;
  onEditRelationship: (person: NetworkPerson) => void;
}

/** "待补充关系": the contacts without a kept connector (unchanged while the canvas scrolls). */
const WaitingList = memo(function WaitingList({ people, selectedId, currentUserId, onSelect, onEditRelationship }: WaitingListProps) {
  return (
    <section className="network-waiting" aria-labelledby="network-waiting-title">
      <h3 id="network-waiting-title">待补充关系 {people.length}</h3>
      <div className="network-waiting__box" style={{ height: Math.min(people.length, 3) * WAITING_ROW }}>
        <VirtualList
          items={people}
          rowHeight={WAITING_ROW}
          getKey={(p) => p.id}
          label="待补充关系"
          listRole="list"
          rowRole="listitem"
          className="network-waiting__list"
          renderRow={(p) => (
            <div className={`network-waiting__row${p.id === selectedId ? ' network-waiting__row--selected' : ''}`}>
              <button type="button" className="network-waiting__person" aria-pressed={p.id === selectedId} onClick={() => onSelect(p.id)}>
                <Avatar name={p.name} initial={initialOf(p.name)} size="small" tone={p.ownerId === currentUserId ? 0 : 1} />
                <span className="network-waiting__name">{p.name}</span>
                {companyLine(p) && <span className="network-waiting__line">{companyLine(p)}</span>}
                <span className="network-waiting__owner">维护：{ownerText(p, currentUserId)}</span>
              </button>
              <button type="button" className="button button--small" onClick={() => onEditRelationship(p)}>
                补充关系
              </button>
            </div>
          )}
        />
      </div>
    </section>
  );
});

/**
 * The connectors of one tile, each cut to it. Pieces reach a little beyond
 * the tile, so neighbouring pieces of one connector overlap (the strokes are
 * opaque); a label is drawn by the tile that holds its point.
 */
const ConnectorTile = memo(function ConnectorTile({ connectors, tile }: { connectors: ReadonlyArray<Connector>; tile: Rect }) {
  const drawn = useMemo(() => drawnConnectors(connectors, tile), [connectors, tile]);
  const holds = (p: { x: number; y: number }) =>
    p.x >= tile.x && p.x < tile.x + tile.width && p.y >= tile.y && p.y < tile.y + tile.height;
  return (
    <g>
      {drawn.map((c) => (
        <ConnectorPath
          key={c.connector.edge.id}
          connector={c.connector}
          d={c.d}
          dashOffset={c.dashOffset}
          label={c.connector.active && holds(c.connector.label)}
        />
      ))}
    </g>
  );
});

export interface NetworkGraphProps {
  layout: NetworkLayout;
  scope: NetworkScope;
  people: ReadonlyArray<NetworkPerson>;
  currentUserId: string;
  /** Id of the contact the inspector shows ('' for none). */
  selectedId: string;
  onSelect: (id: string) => void;
  onEditRelationship: (person: NetworkPerson) => void;
  onCreate: () => void;
}

/** The canvas of cards and connectors, its zoom, the unlinked contacts and the footer. */
export function NetworkGraph({
  layout,
  scope,
  people,
  currentUserId,
  selectedId,
  onSelect,
  onEditRelationship,
  onCreate,
}: NetworkGraphProps) {
  const viewportRef = useRef<HTMLDivElement>(null);
  // `zoom` is the scale shown; `settledZoom` the one the drawn set was chosen
  // for. While they differ, zoom steps follow each other and the drawn set
  // stays as it is.
  const [zoom, setZoom] = useState(1);
  const [settledZoom, setSettledZoom] = useState(1);
  const zoomRef = useRef(1);
  const [view, setView] = useState<Rect>({ x: 0, y: 0, width: 1600, height: 1200 });
  const frame = useRef(0);
  const settle = useRef<ReturnType<typeof setTimeout>>(undefined);
  const settleFrame = useRef(0);
  const w = cardWidth(scope);
  const zooming = zoom !== settledZoom;

  const measure = useCallback(() => {
    const box = viewportRef.current;
    if (!box) return;
    const zoom = zoomRef.current;
    setView((old) => {
      // Snapped to a grid of half the overscan, so most scroll frames leave
      // the drawn set as it is and render nothing.
      const x = snapDown(box.scrollLeft / zoom - OVERSCAN);
      const y = snapDown(box.scrollTop / zoom - OVERSCAN);
      const next = {
        x,
        y,
        width: snapUp(box.scrollLeft / zoom + (box.clientWidth || 1600) / zoom + OVERSCAN) - x,
        height: snapUp(box.scrollTop / zoom + (box.clientHeight || 1200) / zoom + OVERSCAN) - y,
      };
      return old.x === next.x && old.y === next.y && old.width === next.width && old.height === next.height ? old : next;
    });
  }, []);

  /** Shows a new scale at once; the drawn set follows at once when settled, else when the steps pause. */
  const applyZoom = useCallback((next: number, settled: boolean) => {
    clearTimeout(settle.current);
    cancelAnimationFrame(settleFrame.current);
    zoomRef.current = next;
    setZoom(next);
    if (settled) setSettledZoom(next);
    else
      settle.current = setTimeout(() => {
        settleFrame.current = requestAnimationFrame(() => setSettledZoom(zoomRef.current));
      }, ZOOM_SETTLE_MS);
  }, []);

  const fit = useCallback(
    (settled: boolean) => {
      const box = viewportRef.current;
      if (!box || box.clientWidth === 0) return;
      applyZoom(fitZoom(box.clientWidth, box.clientHeight, layout.width, layout.height), settled);
    },
    [layout.width, layout.height, applyZoom],
  );

  // Fit when the viewport appears, resizes, or the canvas changes size.
  useLayoutEffect(() => {
    fit(true);
    const box = viewportRef.current;
    if (!box || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => fit(true));
    observer.observe(box);
    return () => observer.disconnect();
  }, [fit]);

  // The drawn set follows the view once the scale has settled.
  useLayoutEffect(measure, [measure, layout, settledZoom]);
  useEffect(
    () => () => {
      cancelAnimationFrame(frame.current);
      cancelAnimationFrame(settleFrame.current);
      clearTimeout(settle.current);
    },
    [],
  );

  function onScroll() {
    cancelAnimationFrame(frame.current);
    // While zoom steps follow each other the drawn set stays; it is chosen
    // again when they pause.
    if (!zooming) frame.current = requestAnimationFrame(measure);
  }

  const connectors = useMemo(() => computeConnectors(layout, scope, selectedId), [layout, scope, selectedId]);
  const shownNodes = useMemo(() => nodesInView(layout.nodes, scope, view), [layout.nodes, scope, view]);
  // Tiles keep their identity (by position) while they stay in view.
  const tileCache = useRef(new Map<string, Rect>());
  const tiles = useMemo(() => {
    const cache = new Map<string, Rect>();
    const out = tilesInView(view, layout.width, layout.height, TILE_WIDTH, TILE_HEIGHT).map((t) => {
      const key = `${t.x}:${t.y}:${t.width}:${t.height}`;
      const kept = tileCache.current.get(key) ?? t;
      cache.set(key, kept);
      return { key, tile: kept };
    });
    tileCache.current = cache;
    return out;
  }, [view, layout.width, layout.height]);
  const path = useMemo(() => selectedPath(layout, people, selectedId), [layout, people, selectedId]);
  // The connector picture covers the tiles in view.
  const edgeBox = useMemo(() => {
    if (tiles.length === 0) return { x: 0, y: 0, width: 1, height: 1 };
    const x = Math.min(...tiles.map((t) => t.tile.x));
    const y = Math.min(...tiles.map((t) => t.tile.y));
    const right = Math.max(...tiles.map((t) => t.tile.x + t.tile.width));
    const bottom = Math.max(...tiles.map((t) => t.tile.y + t.tile.height));
    return { x, y, width: right - x, height: bottom - y };
  }, [tiles]);
  const title = scope === 'mine' ? '我的关系网络' : '团队关系网络';

  return (
    <section className="panel network-graph" aria-labelledby="network-graph-title">
      <header className="network-graph__header">
        <h2 id="network-graph-title">{title}</h2>
        <div className="network-graph__zoom" role="group" aria-label="缩放">
          <button type="button" className="button button--ghost button--small" onClick={() => fit(false)}>
            <Maximize2 size={14} aria-hidden="true" />
            适应画布
          </button>
          <button type="button" className="icon-button" aria-label="缩小关系图" onClick={() => applyZoom(zoomOut(zoom), false)}>
            <ZoomOut size={16} aria-hidden="true" />
          </button>
          <span className="network-graph__zoom-value" aria-live="polite">
            {Math.round(zoom * 100)}%
          </span>
          <button type="button" className="icon-button" aria-label="放大关系图" onClick={() => applyZoom(zoomIn(zoom), false)}>
            <ZoomIn size={16} aria-hidden="true" />
          </button>
        </div>
      </header>

      <div className="network-graph__viewport" ref={viewportRef} onScroll={onScroll} data-zoom={zoom}>
        {layout.nodes.length > 0 ? (
          // No element as large as the whole canvas: the cards, labels and the
          // connector picture stand at their layout positions inside one
          // element of no size of its own, scaled about the canvas's top-left
          // corner, so only what is drawn has to be painted. A zoom step
          // changes only that element's scale; when the steps pause, the
          // drawn set is chosen again and the cards that stay are untouched.
          <div
            className="network-graph__sizer"
            style={{ width: layout.width * zoom, height: layout.height * zoom }}
            role="group"
            aria-label={title}
          >
            <div
              className={`network-graph__drawn${zooming ? ' network-graph__drawn--zooming' : ''}`}
              style={{ transform: `scale(${zoom})` }}
            >
              {layout.groups.map((g) => (
                <span
                  key={g.ownerId}
                  className={`network-group network-group--tone-${g.tone}`}
                  style={{ left: g.x, top: 20 }}
                >
                  {g.name} · {g.count} 人
                </span>
              ))}
              <svg
                className="network-graph__edges"
                style={{ left: edgeBox.x, top: edgeBox.y }}
                width={edgeBox.width}
                height={edgeBox.height}
                viewBox={`${edgeBox.x} ${edgeBox.y} ${edgeBox.width} ${edgeBox.height}`}
                aria-hidden="true"
              >
                {tiles.map(({ key, tile }) => (
                  <ConnectorTile key={key} connectors={connectors} tile={tile} />
                ))}
              </svg>
              {shownNodes.map((node) => (
                <PersonNode
                  key={node.person.id}
                  node={node}
                  width={w}
                  selected={node.person.id === selectedId}
                  currentUserId={currentUserId}
                  onSelect={onSelect}
                />
              ))}
            </div>
          </div>
        ) : layout.ownedCount > 0 ? (
          <div className="network-graph__empty">
            <p className="network-graph__empty-title">还没有已记录的关系路径</p>
            <p>选择下方人物补充你的认识来源。</p>
          </div>
        ) : (
          <div className="network-graph__empty">
            <p className="network-graph__empty-title">这个范围内暂无人脉</p>
            <p>添加人脉，或切换到团队人脉查看。</p>
            <button type="button" className="button button--primary" onClick={onCreate}>
              <Plus size={16} aria-hidden="true" />
              新增人脉
            </button>
          </div>
        )}
      </div>

      {layout.unconnected.length > 0 && (
        <WaitingList
          people={layout.unconnected}
          selectedId={selectedId}
          currentUserId={currentUserId}
          onSelect={onSelect}
          onEditRelationship={onEditRelationship}
        />
      )}

      <footer className="network-graph__footer">
        {path ? (
          <div className="network-graph__path">
            <strong>选中关系路径</strong>
            <span>
              {path.source.name} → {path.target.name}
            </span>
            <span className="network-graph__path-label">{path.edge.label}</span>
            <span>
              维护成员：{path.source.ownerName} → {path.target.ownerName}
            </span>
          </div>
        ) : (
          <span>点击人物查看详情</span>
        )}
        <span className="network-graph__counts">{footerCountText(scope, layout)}</span>
      </footer>
    </section>
  );
}
