# One short fuzzing run: FUZZER for SECONDS over SEEDS (read only), keeping the
# inputs it finds and any failing input under WORK, which starts empty.
# Run as: cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... [-DOPTIONS=...] -P RunSmoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} ${OPTIONS} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the failing input is in ${WORK}")
endif()
