"""The figures a bench script hands to bench/run_all.sh, one "key value" line each."""
import os


def summary(key, value):
    """Appends one "key value" line to $OVRA_BENCH_SUMMARY, when it is set."""
    path = os.environ.get("OVRA_BENCH_SUMMARY")
    if path:
        with open(path, "a") as f:
            f.write("%s %s\n" % (key, value))
