// The status page fetches the collector's figures every few seconds and
// rebuilds its tables from them. Every text from the collector goes in as
// textContent, so that nothing a terminal sent can become markup.
"use strict";

const kRefreshMs = 2000;

function cell(row, label, text, className) {
  const td = document.createElement("td");
  td.dataset.label = label;
  td.textContent = String(text);
  if (className) td.className = className;
  row.appendChild(td);
}

function fill(tableId, items, columns) {
  const body = document.querySelector("#" + tableId + " tbody");
  const labels = Array.from(document.querySelectorAll("#" + tableId + " thead th"), (th) => th.textContent);
  const rows = items.map((item) => {
    const tr = document.createElement("tr");
    columns.forEach((column, i) => {
      const value = column(item);
      if (Array.isArray(value)) cell(tr, labels[i], value[0], value[1]);
      else cell(tr, labels[i], value);
    });
    return tr;
  });
  body.replaceChildren(...rows);
}

function show(figures) {
  const database = document.getElementById("database");
  database.textContent = "database: " + figures.database.state +
    (figures.database.state === "ok" ? "" : " (" + figures.database.error + ")");
  database.className = "state " + (figures.database.state === "ok" ? "ok" : "failing");
  const total = figures.sources.reduce((n, s) => n + s.transfers, 0);
  document.getElementById("summary").textContent = figures.sources.length + " sources, " + total +
    " transfers, " + figures.connections + " connections open";
  fill("sources", figures.sources, [
    (s) => s.name,
    (s) => s.last_transfer,
    (s) => [s.last_status, "status-" + s.last_status],
    (s) => s.today,
    (s) => s.transfers,
    (s) => s.rejected,
    (s) => s.rate_held,
  ]);
  fill("rejected", figures.rejected, [
    (r) => r.received_at,
    (r) => r.source,
    (r) => [r.status, "status-" + r.status],
    (r) => r.reason,
  ]);
  document.getElementById("updated").textContent = "updated " + figures.now + ", dctool " + figures.version;
  document.body.dataset.updates = String(Number(document.body.dataset.updates || 0) + 1);
}

async function refresh() {
  try {
    const response = await fetch("/status.json", { cache: "no-store" });
    if (response.ok) show(await response.json());
    else document.getElementById("updated").textContent = "the collector answered " + response.status;
  } catch (error) {
    document.getElementById("updated").textContent = "the collector does not answer";
  }
  setTimeout(refresh, kRefreshMs);
}

refresh();
