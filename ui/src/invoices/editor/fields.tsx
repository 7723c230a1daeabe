import { useId } from 'react';
import { inputClass } from '../../shared/controls/inputs';

interface TextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  maxLength?: number;
  rows?: number;
  placeholder?: string;
  type?: string;
  hint?: string;
  min?: number;
  step?: string;
  required?: boolean;
}

/** A labelled text input, or a text area when `rows` is given. */
export function TextField({
  label,
  value,
  onChange,
  maxLength,
  rows,
  placeholder,
  type = 'text',
  hint,
  min,
  step,
  required,
}: TextFieldProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-fg-muted">
        {label}
      </label>
      {rows ? (
        <textarea
          id={id}
          rows={rows}
          maxLength={maxLength}
          placeholder={placeholder}
          className={inputClass('field', false, 'w-full resize-y')}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      ) : (
        <input
          id={id}
          type={type}
          min={min}
          step={step}
          required={required}
          maxLength={maxLength}
          placeholder={placeholder}
          className={inputClass('field', false, 'w-full')}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
      {hint && <div className="text-xs text-fg-faint">{hint}</div>}
    </div>
  );
}
