# cmake -DCMARK=... -DSOURCE=page.md -DOUTPUT=page.html -P markdown-page.cmake: one HTML page, UTF-8,
# with nothing loaded from the network.
execute_process(COMMAND ${CMARK} --to html --extension table ${SOURCE} OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm failed on ${SOURCE}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>血常规工作站 操作指南</title>
<style>body{font-family:'Noto Sans CJK SC',sans-serif;max-width:52em;margin:2em auto;padding:0 1em;line-height:1.6}
img{max-width:100%;border:1px solid #ccc}table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em}
code{background:#f4f4f4}</style></head><body>
${body}</body></html>
")
