export { PersonCreateDrawer, type PersonCreateDrawerProps } from './PersonCreateDrawer';
