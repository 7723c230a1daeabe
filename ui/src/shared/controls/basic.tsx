// Small presentational controls shared by every screen, gathered under the
// one name the screens import them by.
export { PeriodChoice, Segmented, Switch, Tabs, type Choice } from './choices';
export { FormField } from './FormField';
export { PageHeader, StepNav } from './page';
export { ColourDot, EmptyState, ErrorBanner, LoadingSkeleton, ProgressBar, StatCard, type StatTone } from './status';
