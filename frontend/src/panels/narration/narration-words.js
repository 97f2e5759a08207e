// The check's verdict in words, which needs no window.

// The verdict above the list of checks. `failed` and `fixable` are counts of rules; `tooShort`
// says the take is mastered and its room tone alone holds its loudness below the rule, which
// explains the loudness rule and no other.
export function checkVerdict({ failed, fixable, mastered, tooShort }) {
  if (!failed) return "The take meets every rule of the retailer.";
  const one = failed === 1;
  const them = one ? "it" : "them";
  const rest = failed - 1;
  return `${failed} of the retailer's rules ${one ? "is" : "are"} not met` +
    (fixable === failed ? `; mastering fixes ${them}.`
      : fixable ? `; mastering fixes ${fixable}, and a quiet pause or a cleaner recording may settle the rest.`
      : tooShort && one ? "; mastering again cannot fix it, as the take is too short (see below)."
      : tooShort ? `; mastering again cannot fix them: the loudness is below the rule as the take is too short (see below), ` +
        `and ${rest === 1 ? "the other rule needs" : `the other ${rest} need`} a cleaner recording.`
      : mastered ? `; mastering again cannot fix ${them}: a cleaner recording is needed.`
      : "; a cleaner recording is needed.");
}
