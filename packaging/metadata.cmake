# Writes the desktop entry and the AppStream metainfo, their texts taken from the interface's
# strings tables so every language the app speaks is in them too.
#   cmake -DSOURCE_DIR=<repo> -DOUTPUT_DIR=<dir> -DVERSION=<x.y.z> -DRELEASE_DATE=<yyyy-mm-dd>
#         [-DSCREENSHOT_URL=https://...] -P metadata.cmake
# SCREENSHOT_URL is where the images of the `screenshots` target are published; without it the
# metainfo lists no screenshots (software centres only take them from the web).
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR OUTPUT_DIR VERSION RELEASE_DATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "metadata.cmake: ${var} is not set")
  endif()
endforeach()

set(tables "${SOURCE_DIR}/resources/strings")
# The untranslated texts of desktop entries and metainfo are English; every other interface
# language -> the locale name they use.
set(languages zh-Hans zh-Hant de es fr it ja ko pt-BR ru)
set(locale_zh-Hans zh_CN)
set(locale_zh-Hant zh_TW)
set(locale_de de)
set(locale_es es)
set(locale_fr fr)
set(locale_it it)
set(locale_ja ja)
set(locale_ko ko)
set(locale_pt-BR pt_BR)
set(locale_ru ru)
# The window's WM_CLASS class: Qt takes it from the application name.
set(window_class Ovra)

foreach(lang en ${languages})
  file(READ "${tables}/${lang}.lproj/Localizable.json" table_${lang})
endforeach()

# The text of `key` in `lang`; the source text when the table has none.
function(translated key lang out)
  string(JSON value ERROR_VARIABLE missing GET "${table_${lang}}" "${key}")
  if(missing OR value STREQUAL "")
    set(value "${key}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(xml_escaped text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One element per language: the English one without xml:lang, then every translation that
# differs from it.
function(xml_elements indent tag key out)
  translated("${key}" en source)
  xml_escaped("${source}" text)
  set(lines "${indent}<${tag}>${text}</${tag}>\n")
  foreach(lang ${languages})
    translated("${key}" ${lang} value)
    if(NOT value STREQUAL source)
      xml_escaped("${value}" text)
      string(APPEND lines "${indent}<${tag} xml:lang=\"${locale_${lang}}\">${text}</${tag}>\n")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

set(tagline "Linux 系统清理 · 磁盘管理 · 性能优化")
# What the app does, in the names its sidebar gives the pages.
set(features "智能扫描" "系统垃圾" "重复文件" "空间地图" "卸载器" "文件粉碎" "维护" "系统监视")
set(keywords "清理" "系统垃圾" "重复文件" "卸载器" "文件粉碎" "磁盘" "内存" "处理器" "系统监视")
# Screenshot file -> its caption.
# Pages whose first state shows something on any machine (a list of running apps can be empty).
set(shots "07-spacemap-light.png|空间地图" "01-systemjunk-idle-dark.png|系统垃圾" "05-maintenance-light.png|维护")

# Desktop entry: a key per language, the English value first; the texts of `keys` joined, each
# followed by `suffix`.
function(desktop_values field keys suffix out)
  set(values "")
  foreach(lang en ${languages})
    set(value "")
    foreach(key ${keys})
      translated("${key}" ${lang} text)
      string(APPEND value "${text}${suffix}")
    endforeach()
    set(value_${lang} "${value}")
    if(lang STREQUAL "en")
      string(APPEND values "${field}=${value}\n")
    elseif(NOT value STREQUAL value_en)
      string(APPEND values "${field}[${locale_${lang}}]=${value}\n")
    endif()
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()
desktop_values(Comment "${tagline}" "" comments)
# Search words: the pages' names and what the app cleans and watches, each ended by ";".
desktop_values(Keywords "${keywords}" ";" keywords_lines)
file(WRITE "${OUTPUT_DIR}/com.ovra.app.desktop" "[Desktop Entry]
Type=Application
Name=Ovra
${comments}${keywords_lines}Exec=ovra
Icon=com.ovra.app
Terminal=false
StartupNotify=true
StartupWMClass=${window_class}
Categories=System;Monitor;
")

# Metainfo.
xml_elements("  " summary "${tagline}" summary)
xml_elements("    " p "${tagline}" paragraph)
set(items "")
foreach(feature ${features})
  xml_elements("        " li "${feature}" item)
  string(APPEND items "${item}")
endforeach()
set(screenshots "")
if(SCREENSHOT_URL)
  string(REGEX REPLACE "/+$" "" base "${SCREENSHOT_URL}")
  set(screenshots "  <screenshots>\n")
  set(type " type=\"default\"")
  foreach(shot ${shots})
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 file)
    list(GET shot 1 caption)
    xml_elements("      " caption "${caption}" captions)
    xml_escaped("${base}/${file}" url)
    string(APPEND screenshots "    <screenshot${type}>\n${captions}      <image>${url}</image>\n    </screenshot>\n")
    set(type "")
  endforeach()
  string(APPEND screenshots "  </screenshots>\n")
endif()
file(WRITE "${OUTPUT_DIR}/com.ovra.app.metainfo.xml"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<component type=\"desktop-application\">
  <id>com.ovra.app</id>
  <metadata_license>CC0-1.0</metadata_license>
  <name>Ovra</name>
${summary}  <description>
${paragraph}    <ul>
${items}    </ul>
  </description>
  <launchable type=\"desktop-id\">com.ovra.app.desktop</launchable>
  <provides>
    <binary>ovra</binary>
  </provides>
  <categories>
    <category>System</category>
    <category>Monitor</category>
  </categories>
  <content_rating type=\"oars-1.1\"/>
${screenshots}  <releases>
    <release version=\"${VERSION}\" date=\"${RELEASE_DATE}\"/>
  </releases>
</component>
")
