export { ContactAccessRequestDrawer, type ContactAccessRequestDrawerProps } from './ContactAccessRequestDrawer';
