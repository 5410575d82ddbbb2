// The selection toolbar page; its application mounts here.
import '../styles/global.css'
