// Finds a running QO Studio through its discovery file and calls tools on its
// tool server with the official MCP client, one after the other in one session.
// Usage: node call-app-tools.mjs <discovery file> <tool> <its arguments as JSON> [<tool> <arguments>]...
// Prints one JSON line: {"ok": true, "calls": [{"name", "isError", "result"}, ...]} where
// "result" is the structured content of each answer (a refusal included); exits 0
// only when the file, the connection and every call (answered or refused) held.
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [discoveryPath, ...toolsAndArguments] = process.argv.slice(2);

async function main() {
  if (toolsAndArguments.length % 2 !== 0) throw new Error("every tool needs its arguments");

  const discovery = JSON.parse(readFileSync(discoveryPath, "utf8"));
  const transport = new StreamableHTTPClientTransport(new URL(discovery.url), {
    requestInit: { headers: { Authorization: `Bearer ${discovery.token}` } },
  });
  const client = new Client({ name: "qo-app-tools", version: "1.0.0" });
  await client.connect(transport);

  const calls = [];
  for (let index = 0; index < toolsAndArguments.length; index += 2) {
    const name = toolsAndArguments[index];
    const answer = await client.callTool({ name, arguments: JSON.parse(toolsAndArguments[index + 1]) });
    calls.push({ name, isError: answer.isError === true, result: answer.structuredContent });
  }

  await client.close();
  console.log(JSON.stringify({ ok: true, calls }));
}

// A ceiling, not a timing: a server that never answers fails the test instead of holding it.
setTimeout(() => {
  console.log(JSON.stringify({ ok: false, error: "no answer within 120 s" }));
  process.exit(1);
}, 120000).unref();

main().catch((error) => {
  console.log(JSON.stringify({ ok: false, error: String(error?.stack ?? error) }));
  process.exit(1);
});
