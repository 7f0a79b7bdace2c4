// What other screens use of the resource matching feature.
export { ResourceMatchingPage } from './ResourceMatchingPage';
export { ResourceCreateDrawer, type ResourceCreateDrawerProps } from './ResourceCreateDrawer';
export { IntroductionDrawer, type IntroductionDrawerProps } from './IntroductionDrawer';
