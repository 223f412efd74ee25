// Drives a running QO Studio tool server with the official MCP client:
// connect with the bearer token, initialize, list the tools, call qo_echo and
// expect qo_refuse to come back as a tool error.
// Usage: node check-server.mjs <endpoint URL> <token>
// Prints one JSON line describing what it saw; exits 0 only when every step held.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [endpoint, token] = process.argv.slice(2);

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function main() {
  const transport = new StreamableHTTPClientTransport(new URL(endpoint), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  const client = new Client({ name: "qo-sdk-check", version: "1.0.0" });
  await client.connect(transport);

  const server = client.getServerVersion();
  check(server?.name === "qo-studio", `unexpected serverInfo ${JSON.stringify(server)}`);

  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name);
  check(names.includes("qo_echo") && names.includes("qo_refuse"), `unexpected tools ${names}`);

  const echoed = await client.callTool({ name: "qo_echo", arguments: { bpm: 120 } });
  check(!echoed.isError, "qo_echo reported an error");
  check(echoed.structuredContent?.bpm === 120, `unexpected echo ${JSON.stringify(echoed)}`);

  const refused = await client.callTool({ name: "qo_refuse", arguments: {} });
  check(refused.isError === true, "qo_refuse did not report an error");
  check(refused.structuredContent?.ok === false, `unexpected refusal ${JSON.stringify(refused)}`);

  await client.close();
  console.log(JSON.stringify({ ok: true, server, tools: names, refusal: refused.structuredContent.error }));
}

main().catch((error) => {
  console.log(JSON.stringify({ ok: false, error: String(error?.stack ?? error) }));
  process.exit(1);
});
