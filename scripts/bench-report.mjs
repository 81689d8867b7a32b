// Prints the report's table from the rows the benchmarks appended to a file (JSON lines): each
// figure next to its reference measured in the same run (or its budget), the ratio and the goal,
// and the load average when it was measured. Run by scripts/bench.
//   node scripts/bench-report.mjs ROWS_FILE
import { readFileSync } from "node:fs";

const rows = readFileSync(process.argv[2], "utf8")
  .split("\n")
  .filter(Boolean)
  .map((line) => JSON.parse(line));
const number = (v, unit) => {
  if (v === undefined || v === null || Number.isNaN(v)) return "";
  const digits = Math.abs(v) >= 100 || Number.isInteger(v) ? 0 : Math.abs(v) >= 10 ? 1 : 2;
  return `${v.toFixed(digits)}${unit ? ` ${unit}` : ""}`;
};
const table = [["", "figure", "value", "reference", "ratio", "goal", "", "load"]];
let section = "";
for (const r of rows) {
  const hasReference = typeof r.referenceValue === "number";
  // A benchmark may give its own ratio: the median of per-run ratios, steadier than this one.
  const ratio =
    typeof r.ratio === "number"
      ? r.ratio
      : hasReference && r.referenceValue !== 0
        ? r.value / r.referenceValue
        : hasReference
          ? 0
          : null;
  const met = r.op && ratio !== null ? (r.op === ">=" ? ratio >= r.goal : r.op === "<" ? ratio < r.goal : ratio <= r.goal) : null;
  table.push([
    r.section === section ? "" : r.section,
    r.figure,
    number(r.value, r.unit),
    hasReference ? `${r.reference}: ${number(r.referenceValue, r.unit)}` : (r.reference ?? ""),
    ratio === null ? "" : `${ratio.toFixed(2)} x`,
    r.op ? `${r.op} ${r.goal} x` : "",
    met === null ? "" : met ? "met" : "MISSED",
    typeof r.load === "number" ? r.load.toFixed(1) : "",
  ]);
  section = r.section;
}
const widths = table[0].map((_, i) => Math.max(...table.map((row) => row[i].length)));
const right = new Set([2, 4, 7]);
for (const [n, row] of table.entries()) {
  console.log(row.map((cell, i) => (right.has(i) ? cell.padStart(widths[i]) : cell.padEnd(widths[i]))).join("  ").trimEnd());
  if (n === 0) console.log(widths.map((w) => "-".repeat(w)).join("  "));
}
