export * from './backend';
export * from './events';
export * from './helpers';
export * from './requestError';
export type * from './records';
