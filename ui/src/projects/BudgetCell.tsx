import { ProgressBar } from '../shared/controls/basic';
import { BUDGET_WARN, budgetCellText, isWarning, type BudgetUsage } from './model';

/** The table's budget column: the usage label, in danger from the warning ratio, with its bar. */
export function BudgetCell({ usage, projectName }: { usage: BudgetUsage | null; projectName: string }) {
  const text = budgetCellText(usage);
  if (!usage) return <span className="text-fg-faint">{text}</span>;
  return (
    <div className="flex w-full max-w-40 flex-col gap-1">
      <span className={isWarning(usage) ? 'text-danger' : 'text-fg'}>{text}</span>
      {usage.ratio !== null && <ProgressBar share={usage.ratio} warnAt={BUDGET_WARN} label={`${projectName} budget used`} />}
    </div>
  );
}
