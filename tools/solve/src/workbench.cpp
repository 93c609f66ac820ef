/*
 * Carries a solve from its spec to a finished result table and its CSV text. The run_solve
 * variants funnel into one guarded call, which checks the spec, samples deals and builds one
 * read-only game that all blocks share. Each block owns its solver and generator, so while they
 * run the blocks have only the progress counter to write in common. The solvers are then merged in
 * block order, and the averaged strategy feeds the exploitability, the rows and the version. The
 * block count sets both the seeds and the iteration ranges, so a different thread count can give a
 * different strategy for the same spec.
 */
#include "workbench.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <new>
#include <thread>

#include "dense_br.hpp"
#include "parallel.hpp"
#include "rng.hpp"
#include "solve_text.hpp"

namespace quarro::solve {
namespace {

constexpr const char* kPanicText = "workbench 求解线程 panic";
// Shown for each of the three first actions when a bucket's row is missing or sums to at most
// kEmptySum, which matches the uniform reading of StrategyMap.
constexpr double kUntouchedFreq = 0.3333333333333333;

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the
    // control-character test below. As unsigned values they are copied through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::vector<BucketRow> result_rows(const SolveSpec& spec, const BucketGame& game, const DenseGame& dense,
                                   const StrategyMap& strategy, std::uint64_t threads) {
  const std::string letter(first_street_letter(spec.scope));
  const std::array<TreeAction, 3> first_actions{TreeAction::check(), TreeAction::bet(0), TreeAction::bet(1)};
  // Player 0's value of each deal as profile_ev gives it; the means are then taken in deal order.
  const DenseProfile raw = dense_raw_profile(dense, strategy);
  const std::vector<double> deal_ev = dense_deal_values(dense, raw, raw, threads);
  std::vector<BucketRow> rows;
  rows.reserve(spec.buckets);
  for (std::uint64_t b = 0; b < spec.buckets; ++b) {
    const std::string key = concat({"P0:", letter, "b", dec(b)});
    const auto row = strategy.find(key);
    // The sum only decides whether the row counts as filled; the frequencies are reported as
    // stored, not divided by it. A missing row leaves it at 0, which also keeps the lookup below
    // from dereferencing the end iterator.
    double m = 0.0;
    if (row != strategy.end()) {
      for (const auto& [text, p] : row->second) m += p;
    }
    BucketRow out;
    out.bucket = b;
    for (const TreeAction& a : first_actions) {
      const std::string text = fmt_tree_action(a);
      double freq = kUntouchedFreq;
      if (m > kEmptySum) {
        const auto it = row->second.find(text);
        freq = it == row->second.end() ? 0.0 : it->second;
      }
      out.actions.push_back({text, freq});
    }
    double sum = 0.0;
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < game.deals.size(); ++k) {
      // A deal belongs to the bucket player 0 holds on the first street of the scope; buckets of
      // later streets play no part in this table.
      if (game.deals[k].p0_buckets.front() != b) continue;
      sum += deal_ev[k];
      ++n;
    }
    // A bucket that no sampled deal fell into reports 0 instead of dividing by zero.
    out.ev = n == 0 ? 0.0 : sum / static_cast<double>(n);
    rows.push_back(std::move(out));
  }
  return rows;
}

Result<WorkbenchResult> solve_on_this_thread(const SolveSpec& spec, const SolveProgress& progress,
                                             std::uint64_t hardware_threads, SolveTrace* trace) {
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t threads = std::max<std::uint64_t>(hardware_threads, 1);

  if (Status s = validate_solve_spec(spec); !s) return fail(s.error());
  BucketGame game = build_bucket_game(spec, sample_deals(spec, threads));
  std::optional<LockedStrategy> lock;
  if (spec.nodelock) {
    Result<LockedStrategy> normalised = normalise_node_lock(game, *spec.nodelock);
    if (!normalised) return fail(normalised.error());
    lock = std::move(normalised).value();
  }
  // The workers only read the game, so they share one.
  const auto dense = std::make_shared<const DenseGame>(build_dense_game(game, lock));

  const std::vector<SolveBlock> blocks = split_blocks(spec.iterations, hardware_threads);
  const auto work = [&](std::size_t i) { return solve_dense_block(i, blocks[i], spec, *dense, progress); };
  Result<std::vector<DenseSolver>> solved = run_scoped_workers<DenseSolver>(blocks.size(), work, kPanicText);
  if (!solved) return fail(solved.error());
  std::vector<DenseSolver>& states = *solved;
  if (states.empty()) return fail("至少一个求解块");
  // Read out before the merge, because each merged block is reset to an empty solver below and its
  // generator state goes with it.
  std::vector<std::uint64_t> rngs;
  for (const DenseSolver& s : states) rngs.push_back(s.rng);
  DenseSolver base = std::move(states.front());
  // Merging by index, not by finishing order, keeps the floating-point sums independent of how the
  // workers were scheduled.
  for (std::size_t i = 1; i < states.size(); ++i) {
    dense_merge(base, states[i]);
    states[i] = DenseSolver{};  // drop the merged block's tables now rather than at the end
  }

  const StrategyMap strategy = dense_average_strategy(base, lock);
  const std::uint64_t walkers = walk_threads(*dense, threads);
  // The lock is set exactly when the spec has one, and its player is 0 or 1, so 1 - player is the
  // index of the other player.
  const double exploit =
      spec.nodelock ? dense_exploitability_one_side(*dense, 1 - lock->player, strategy, kBestResponsePasses, walkers)
                    : dense_exploitability(*dense, strategy, kBestResponsePasses, walkers);

  WorkbenchResult result;
  result.rows = result_rows(spec, game, *dense, strategy, walkers);
  // Only the strategy is hashed. Runs that differ in stack or timing but end with the same
  // strategy, scope, bucket count and algorithm therefore share a version.
  const std::string digest = sha256_hex(strategy_fingerprint_text(strategy));
  result.version = concat({"wb-", scope_name(spec.scope), dec(spec.buckets), "-", spec.algo_es ? "esdcfr" : "cfrp", "-",
                            std::string_view(digest).substr(0, 12)});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  result.seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
  result.exploitability = exploit;

  auto& meta = result.meta;
  meta["iterations"] = static_cast<double>(spec.iterations);
  meta["buckets"] = static_cast<double>(spec.buckets);
  meta["deals"] = static_cast<double>(spec.deals);
  meta["stack"] = spec.stack;
  meta["bet1"] = spec.bet1;
  meta["bet2"] = spec.bet2;
  meta["max_raises"] = static_cast<double>(spec.max_raises);
  meta["streets"] = static_cast<double>(scope_streets(spec.scope));
  // This is the number of blocks run, not the hardware threads: 200000 iterations on 16 threads
  // record 6.
  meta["threads"] = static_cast<double>(blocks.size());
  // For this flag and the node lock, absence of the key means false; no 0 is written.
  if (spec.algo_es) meta["algo_es"] = 1.0;
  if (spec.nodelock) meta["nodelock"] = 1.0;
  meta["exploitability"] = result.exploitability;
  meta["seconds"] = result.seconds;
  if (trace != nullptr) {
    trace->game = dense;
    // The merged solver is moved out, so this has to stay after its last use. A failed run returns
    // earlier and leaves the trace untouched.
    trace->merged = std::move(base);
    trace->block_rngs = std::move(rngs);
    trace->strategy = strategy;
  }
  return result;
}

}  // namespace

std::vector<SolveBlock> split_blocks(std::uint64_t iterations, std::uint64_t hardware_threads) {
  const std::uint64_t p = std::max<std::uint64_t>(hardware_threads, 1);
  // With 200000 iterations and 8 threads this is min(6, 8) = 6 blocks. The first two take 33334
  // iterations and the rest 33333, starting at 0, 33334, 66668, 100001 and so on. Even 0
  // iterations give one block, with count 0.
  const std::uint64_t n = std::max<std::uint64_t>(1, std::min(iterations / kMinBlockIterations, p));
  std::vector<SolveBlock> blocks;
  blocks.reserve(n);
  std::uint64_t start = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t count = iterations / n + (i < iterations % n ? 1 : 0);
    blocks.push_back({start, count});
    start += count;
  }
  return blocks;
}

// The floor of 1 matters for blocks under 8 iterations: a chunk of 0 would keep the loop in
// solve_dense_block from ever advancing.
std::uint64_t block_chunk(std::uint64_t count) { return std::max<std::uint64_t>(count / 8, 1); }

std::uint64_t block_seed(std::uint64_t seed, std::uint64_t index) {
  // The index is raised by one because a factor of 0 would give block 0 the same generator
  // whatever the seed. The arithmetic is unsigned and wraps.
  return splitmix64_mix((seed + kSplitMix64Gamma) * (index + 1));
}

DenseSolver solve_dense_block(std::uint64_t index, const SolveBlock& block, const SolveSpec& spec,
                              const DenseGame& game, const SolveProgress& progress) {
  DenseSolver solver = new_dense_solver(game, spec.algo_es);
  if (spec.algo_es) solver.strategy_exponent = 1.5;
  solver.rng = block_seed(spec.seed, index);
  const std::uint64_t chunk = block_chunk(block.count);
  std::uint64_t done = 0;
  while (done < block.count) {
    // The last chunk takes what the division left over: 33334 iterations run as eight chunks of
    // 4166 and one of 6.
    const std::uint64_t n = std::min(chunk, block.count - done);
    // Iterations are numbered by their place in the whole budget, so the second chunk of a block
    // starting at 33334 begins at 37500.
    dense_run_iterations(solver, block.start + done, n);
    done += n;
    // Over all blocks these additions sum to spec.iterations.
    if (progress) progress->fetch_add(n, std::memory_order_seq_cst);
  }
  return solver;
}

std::string strategy_fingerprint_text(const StrategyMap& strategy) {
  std::string out = "{";
  bool first_key = true;
  for (const auto& [key, row] : strategy) {
    if (!first_key) out += ',';
    first_key = false;
    append_json_string(out, key);
    out += ":{";
    bool first_action = true;
    for (const auto& [text, p] : row) {
      if (!first_action) out += ',';
      first_action = false;
      append_json_string(out, text);
      out += ':';
      // JSON has no form for NaN or infinity. Finite values use the shortest text that reads back
      // exactly, so any two different ones change the fingerprint.
      out += std::isfinite(p) ? format_shortest(p) : std::string("null");
    }
    out += '}';
  }
  out += '}';
  return out;
}

std::string hex_string(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // Both digits are written even when the high one is 0, so 0x0F gives "0f" and the length is
    // always twice the byte count.
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The digest fills 32 bytes of the larger buffer, and the reported length limits the hex to 64
  // digits. Failure is thrown; within a solve, run_solve_traced turns it into a failed Result,
  // while direct callers get the exception.
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 计算失败");
  }
  return hex_string(std::span<const unsigned char>(digest, length));
}

Result<WorkbenchResult> run_solve_with_threads(const SolveSpec& spec, const SolveProgress& progress,
                                               std::uint64_t hardware_threads) {
  return run_solve_traced(spec, progress, hardware_threads, nullptr);
}

Result<WorkbenchResult> run_solve_traced(const SolveSpec& spec, const SolveProgress& progress,
                                         std::uint64_t hardware_threads, SolveTrace* trace) {
  // Failures are values: nothing the solve throws on this thread leaves it.
  try {
    return solve_on_this_thread(spec, progress, hardware_threads, trace);
  } catch (const std::bad_alloc&) {
    return fail("求解内存不足");
  } catch (const std::exception& e) {
    return fail(concat({"求解内部错误:", e.what()}));
  } catch (...) {
    return fail("求解内部错误");
  }
}

Result<WorkbenchResult> run_solve(const SolveSpec& spec, const SolveProgress& progress) {
  const unsigned reported = std::thread::hardware_concurrency();
  // The standard library reports 0 when the thread count is unknown, which is taken as one thread.
  return run_solve_with_threads(spec, progress, reported == 0 ? 1 : reported);
}

std::string result_csv(const WorkbenchResult& result) {
  // The byte-order mark lets spreadsheet programs recognise the Chinese header as UTF-8.
  std::string out = "\xEF\xBB\xBF桶,动作,频率,EV\n";
  for (const BucketRow& row : result.rows) {
    for (const ActionFreq& a : row.actions) {
      out += std::to_string(row.bucket);
      out += ',';
      // Written without quoting, which relies on action texts having no comma, quote or line
      // break.
      out += a.action;
      out += ',';
      out += format_fixed(a.freq, 4);
      out += ',';
      // The EV belongs to the bucket, so it repeats on each of its action lines.
      out += format_fixed(row.ev, 4);
      out += '\n';
    }
  }
  return out;
}

}  // namespace quarro::solve
