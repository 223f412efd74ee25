// Finds a running QO Studio through its discovery file and drives its tool
// server with the official MCP client: connect with the token the file names,
// initialize, list the tools and, when asked, call one tool.
// Usage: node check-app-server.mjs <discovery file> <expected tool names, comma-separated or empty>
//                                  [tool to call] [its arguments as JSON]
// Prints one JSON line with what it saw (serverInfo, instructions, tools, each
// tool as listed with its annotations and input schema, and the called tool's
// structured result); exits 0 only when the file, the connection,
// the tool list and the call held.
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [discoveryPath, expectedList = "", toolToCall, toolArguments = "{}"] = process.argv.slice(2);

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function main() {
  const discovery = JSON.parse(readFileSync(discoveryPath, "utf8"));
  check(discovery.transport === "http", `unexpected transport ${discovery.transport}`);
  check(discovery.url === `http://127.0.0.1:${discovery.port}/mcp`, `url ${discovery.url} does not name port ${discovery.port}`);

  const transport = new StreamableHTTPClientTransport(new URL(discovery.url), {
    requestInit: { headers: { Authorization: `Bearer ${discovery.token}` } },
  });
  const client = new Client({ name: "qo-app-check", version: "1.0.0" });
  await client.connect(transport);

  const server = client.getServerVersion();
  const instructions = client.getInstructions();

  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name);
  const expected = expectedList === "" ? [] : expectedList.split(",");
  check(JSON.stringify(names) === JSON.stringify(expected), `tools ${JSON.stringify(names)}, expected ${JSON.stringify(expected)}`);

  let called = null;
  if (toolToCall) {
    const answer = await client.callTool({ name: toolToCall, arguments: JSON.parse(toolArguments) });
    check(!answer.isError, `${toolToCall} reported an error: ${JSON.stringify(answer)}`);
    called = { name: toolToCall, result: answer.structuredContent };
  }

  await client.close();
  const listed = tools.map(({ name, annotations, inputSchema }) => ({ name, annotations, inputSchema }));
  console.log(JSON.stringify({ ok: true, port: discovery.port, server, instructions, tools: names, listed, called }));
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
