import { useId } from 'react';
import { input } from '../styles';

interface TextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  maxLength?: number;
  rows?: number;
  placeholder?: string;
  type?: string;
  hint?: string;
}

/** A labelled text input, or a text area when `rows` is given. */
export function TextField({ label, value, onChange, maxLength, rows, placeholder, type = 'text', hint }: TextFieldProps) {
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
          className={`${input} resize-y`}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      ) : (
        <input
          id={id}
          type={type}
          maxLength={maxLength}
          placeholder={placeholder}
          className={input}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
      {hint && <div className="text-xs text-fg-faint">{hint}</div>}
    </div>
  );
}
