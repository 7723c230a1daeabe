// The logo row of "Invoice settings": the current logo on white (as it
// prints), and the buttons that choose, replace or remove it.
import { useRef } from 'react';
import { platform } from '../foundation/platform';
import { Button } from '../shared/controls/Button';

export function LogoField({
  url,
  onChoose,
  onRemove,
}: {
  url: string | null;
  onChoose: (file: File | undefined) => void;
  onRemove: () => void;
}) {
  const fileRef = useRef<HTMLInputElement>(null);
  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs text-fg-muted">Logo</span>
      <div className="flex items-center gap-3">
        <div className="flex h-14 w-40 items-center justify-center overflow-hidden rounded border border-line bg-white">
          {url ? (
            <img src={url} alt="Logo" className="max-h-full max-w-full object-contain" />
          ) : (
            <span className="text-xs text-neutral-500">No logo</span>
          )}
        </div>
        <Button variant="plain" onClick={() => fileRef.current?.click()}>
          {url ? 'Replace logo' : 'Choose logo'}
        </Button>
        {url && (
          <Button variant="plain" onClick={onRemove}>
            Remove
          </Button>
        )}
        <input
          ref={fileRef}
          type="file"
          accept="image/png,image/jpeg,.png,.jpg,.jpeg"
          className="hidden"
          onChange={(e) => onChoose(e.target.files?.[0])}
        />
      </div>
      <div className="text-xs text-fg-faint">PNG or JPEG. It is resized and stored on {platform.computer}.</div>
    </div>
  );
}
