// The one search field of the screens: a magnifier glyph inside the box, the
// same box, text and placeholder tones everywhere.

export function SearchInput({
  label,
  placeholder,
  value,
  onChange,
  className = 'w-64',
}: {
  /** The accessible name. */
  label: string;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  /** Width and flex of the field in its row. */
  className?: string;
}) {
  return (
    <span className={`relative flex items-center ${className}`}>
      <span aria-hidden className="pointer-events-none absolute left-2.5 text-sm text-fg-soft">
        ⌕
      </span>
      <input
        type="search"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className="w-full rounded-md border border-line-strong bg-inset-soft py-1.5 pr-2.5 pl-7 text-sm text-fg-strong placeholder:text-fg-faint focus:border-accent-text focus:outline-none"
      />
    </span>
  );
}
